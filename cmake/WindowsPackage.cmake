# The Windows program folder and installer (a Windows build made with cmake/windows-mingw.cmake):
#   cmake --build <dir> --target deploy      <dir>/deploy: the executable, the empty profile
#                                           database, the DLLs and Qt plugins it loads
#   cmake --build <dir> --target installer   <dir>/YingceHelper-1.5-2026061501-setup.exe (NSIS)
# A build that signs (cmake/WindowsSigning.cmake: a PKCS#12 file or a key on a token; a release
# always, with a time stamp) signs the executable, the uninstaller and the installer.
include(ProgramVersion)
include(WindowsSigning)

set(YINGCE_DEPLOY_DIR ${PROJECT_BINARY_DIR}/deploy)
set(YINGCE_INSTALLER ${PROJECT_BINARY_DIR}/YingceHelper-${PROJECT_VERSION}-${YINGCE_BUILD_NUMBER}-setup.exe)

# The plugins the program loads (window system, SQL drivers, native style); the DLLs they and
# the executable link are found by reading their imports.
get_target_property(_qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(_qt_bin ${_qt_core_dll} DIRECTORY)
get_filename_component(_qt_prefix ${_qt_bin} DIRECTORY)
set(_plugins platforms/qwindows.dll sqldrivers/qsqlodbc.dll sqldrivers/qsqlite.dll styles/qwindowsvistastyle.dll)
foreach(plugin IN LISTS _plugins)
  get_filename_component(folder ${plugin} DIRECTORY)
  install(FILES ${_qt_prefix}/plugins/${plugin} DESTINATION ${folder})
endforeach()

execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE _libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
                OUTPUT_VARIABLE _winpthread OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(_gcc_runtime_dir ${_libstdcxx} DIRECTORY)
get_filename_component(_winpthread_dir ${_winpthread} DIRECTORY)
get_target_property(_curl_dll CURL::libcurl IMPORTED_LOCATION_RELEASE)
get_filename_component(_curl_bin ${_curl_dll} DIRECTORY)
find_program(YINGCE_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)

install(CODE "
  set(YINGCE_DEPLOY_ROOT \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(YINGCE_DEPLOY_DIRS ${_qt_bin} ${_curl_bin} ${_gcc_runtime_dir} ${_winpthread_dir})
  set(YINGCE_OBJDUMP ${YINGCE_OBJDUMP})
  include(${PROJECT_SOURCE_DIR}/packaging/windows/deploy_dlls.cmake)
")

find_program(YINGCE_MAKENSIS makensis)
set(_deploy_steps
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${YINGCE_DEPLOY_DIR}
  COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${YINGCE_DEPLOY_DIR})
set(_nsis_sign "")
if(YINGCE_SIGN_COMMAND)
  list(APPEND _deploy_steps COMMAND ${YINGCE_SIGN_COMMAND} ${YINGCE_DEPLOY_DIR}/YingceHelper.exe)
  set(_nsis_sign "-DSIGN=${YINGCE_SIGN_COMMAND}")
endif()
add_custom_target(deploy ${_deploy_steps}
  DEPENDS YingceHelper profile_db
  COMMENT "Deploying the Windows program into ${YINGCE_DEPLOY_DIR}" VERBATIM)

set(_ico ${PROJECT_BINARY_DIR}/src/app/YingceHelper.ico)
add_custom_target(installer
  COMMAND ${CMAKE_COMMAND} -DDEPLOY=${YINGCE_DEPLOY_DIR} -DOUT=${PROJECT_BINARY_DIR}/installer_files.nsh
          -P ${PROJECT_SOURCE_DIR}/packaging/windows/files_nsh.cmake
  COMMAND ${YINGCE_MAKENSIS} -V2 -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION} -DBUILD=${YINGCE_BUILD_NUMBER}
          -DFILE_VERSION=${YINGCE_FILE_VERSION}
          -DDEPLOY=${YINGCE_DEPLOY_DIR} -DFILES_NSH=${PROJECT_BINARY_DIR}/installer_files.nsh
          -DOUTFILE=${YINGCE_INSTALLER} -DICON=${_ico} ${_nsis_sign}
          ${PROJECT_SOURCE_DIR}/packaging/windows/installer.nsi
  DEPENDS deploy
  COMMENT "Making the installer ${YINGCE_INSTALLER}" VERBATIM)
