# The program's build number, read from where the program keeps it (ProcessValues.h), so the
# packages and the Windows version resource never disagree with the version label.
file(GLOB_RECURSE _process_values_header ${PROJECT_SOURCE_DIR}/src/*/ProcessValues.h)
list(GET _process_values_header 0 _process_values_header)
file(STRINGS ${_process_values_header} _build_line REGEX "buildNumber = [0-9]+")
string(REGEX REPLACE ".*buildNumber = ([0-9]+).*" "\\1" YINGCE_BUILD_NUMBER "${_build_line}")
if(NOT YINGCE_BUILD_NUMBER)
  message(FATAL_ERROR "no buildNumber found in ${_process_values_header}")
endif()

# The release number (37 today), read from where the update check keeps it: the third part of
# the Windows file versions (1.5.<release>.<serial>, which the update check reads back from a
# downloaded upgrader), the `version` of the update information (clt.ini) published for this
# release, and the Debian package's version.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/update/UpdateCheck.h _release_line REGEX "kUpdateReleaseNumber = [0-9]+")
string(REGEX REPLACE ".*kUpdateReleaseNumber = ([0-9]+).*" "\\1" YINGCE_RELEASE_NUMBER "${_release_line}")
if(NOT YINGCE_RELEASE_NUMBER)
  message(FATAL_ERROR "no kUpdateReleaseNumber found in src/update/UpdateCheck.h")
endif()
# The fourth part of the Windows file versions: a new build of the same release (16 bits).
set(YINGCE_BUILD_SERIAL 0 CACHE STRING "Build of this release in the Windows file versions (0-65535)")
if(NOT YINGCE_BUILD_SERIAL MATCHES "^[0-9]+$" OR YINGCE_BUILD_SERIAL GREATER 65535)
  message(FATAL_ERROR "YINGCE_BUILD_SERIAL must be a number from 0 to 65535, not ${YINGCE_BUILD_SERIAL}")
endif()
set(YINGCE_FILE_VERSION ${PROJECT_VERSION}.${YINGCE_RELEASE_NUMBER}.${YINGCE_BUILD_SERIAL})
# Earlier packages were versioned 1.5.<build number> (a date): the epoch sorts this scheme after them.
set(YINGCE_DEB_EPOCH 1)
set(YINGCE_DEB_VERSION ${PROJECT_VERSION}.${YINGCE_RELEASE_NUMBER}.${YINGCE_BUILD_NUMBER})
