# The program's build number, read from where the program keeps it (ProcessValues.h), so the
# packages and the Windows version resource never disagree with the version label.
file(GLOB_RECURSE _process_values_header ${PROJECT_SOURCE_DIR}/src/*/ProcessValues.h)
list(GET _process_values_header 0 _process_values_header)
file(STRINGS ${_process_values_header} _build_line REGEX "buildNumber = [0-9]+")
string(REGEX REPLACE ".*buildNumber = ([0-9]+).*" "\\1" YINGCE_BUILD_NUMBER "${_build_line}")
if(NOT YINGCE_BUILD_NUMBER)
  message(FATAL_ERROR "no buildNumber found in ${_process_values_header}")
endif()
