# The icon and version resource of the Windows executable: product version 1.5, build number
# as in the version label. The binary version fields are 16 bits wide, so the build number
# 2026061501 is written there as 2026.61501 (1.5.2026.61501); the texts carry it whole.
include(ProgramVersion)

function(yingce_add_windows_resource target)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(pictures ${PROJECT_SOURCE_DIR}/src/ui/resources/pictures)
  set(YINGCE_ICO ${CMAKE_CURRENT_BINARY_DIR}/YingceHelper.ico)
  add_custom_command(OUTPUT ${YINGCE_ICO}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/packaging/windows/make_ico.py ${YINGCE_ICO}
            ${pictures}/emblem_16.png ${pictures}/emblem_32.png ${pictures}/emblem_64.png
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/windows/make_ico.py
            ${pictures}/emblem_16.png ${pictures}/emblem_32.png ${pictures}/emblem_64.png
    COMMENT "Packing the program icon")
  string(SUBSTRING ${YINGCE_BUILD_NUMBER} 0 4 build_high)
  string(SUBSTRING ${YINGCE_BUILD_NUMBER} 4 -1 build_low)
  math(EXPR build_low "${build_low}")  # "061501" -> 61501
  set(RC_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${build_high},${build_low}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/YingceHelper.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/YingceHelper.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/YingceHelper.rc ${YINGCE_ICO})
endfunction()
