# The icon and version resource of the Windows executable: product version 1.5, binary file
# version 1.5.<release>.<serial> (cmake/ProgramVersion.cmake), the build number as in the
# version label in the texts.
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
  set(YINGCE_MESSAGES ${CMAKE_CURRENT_BINARY_DIR}/YingceHelper-messages.bin)
  add_custom_command(OUTPUT ${YINGCE_MESSAGES}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/packaging/windows/make_messages.py ${YINGCE_MESSAGES}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/windows/make_messages.py
    COMMENT "Writing the message table of the event source")
  set(RC_VERSION_COMMAS
      "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${YINGCE_RELEASE_NUMBER},${YINGCE_BUILD_SERIAL}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/YingceHelper.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/YingceHelper.rc @ONLY)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/YingceHelper.rc PROPERTIES
                              OBJECT_DEPENDS "${YINGCE_ICO};${YINGCE_MESSAGES}")
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/YingceHelper.rc ${YINGCE_ICO} ${YINGCE_MESSAGES})
endfunction()
