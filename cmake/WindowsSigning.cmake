# How a Windows build signs its files (Authenticode, packaging/windows/sign.sh): with the maker's
# certificate and key in a PKCS#12 file (YINGCE_SIGN_PKCS12), or with a key on a hardware token
# (YINGCE_SIGN_PKCS11_MODULE, YINGCE_SIGN_KEY_URI, YINGCE_SIGN_CERT, and YINGCE_SIGN_PKCS11_ENGINE
# where osslsigncode does not find OpenSSL's PKCS#11 engine by itself). The secrets never enter
# the build's files: the file's password (YINGCE_SIGN_PASSWORD) and the token's PIN
# (YINGCE_SIGN_PIN) come from the environment of the build.
#
# A release (YINGCE_RELEASE=ON) is signed, and every signature carries a time stamp of
# YINGCE_SIGN_TIMESTAMP_URL (taken from the environment when the build is first configured):
# without one the signatures, and with them the online update's check of the upgrader, stop
# working when the certificate expires. Both are checked here, when the build is configured,
# rather than at the end of a build; sign.sh checks the time stamp again for every file.
#
# Sets YINGCE_SIGN_COMMAND: a script made here that signs the file given as its argument with
# these settings (empty when the build does not sign).
option(YINGCE_RELEASE "A release: its files are signed, each signature with a time stamp" OFF)
set(YINGCE_SIGN_PKCS12 "" CACHE FILEPATH "Authenticode certificate and key (PKCS#12) that sign the Windows files")
set(YINGCE_SIGN_PKCS11_MODULE "" CACHE FILEPATH "PKCS#11 module of the hardware token that holds the signing key")
set(YINGCE_SIGN_PKCS11_ENGINE "" CACHE FILEPATH "OpenSSL's PKCS#11 engine (where osslsigncode does not find it)")
set(YINGCE_SIGN_KEY_URI "" CACHE STRING "PKCS#11 URI of the signing key on the token (no PIN in it)")
set(YINGCE_SIGN_CERT "" CACHE FILEPATH "Certificate (and chain) of the signing key on the token, PEM or DER")
if(NOT DEFINED CACHE{YINGCE_SIGN_TIMESTAMP_URL})
  set(YINGCE_SIGN_TIMESTAMP_URL "$ENV{YINGCE_SIGN_TIMESTAMP_URL}" CACHE STRING "RFC 3161 time-stamp server for the signatures")
endif()

set(_sign_settings YINGCE_SIGN_PKCS12 YINGCE_SIGN_PKCS11_MODULE YINGCE_SIGN_PKCS11_ENGINE YINGCE_SIGN_KEY_URI
                   YINGCE_SIGN_CERT YINGCE_SIGN_TIMESTAMP_URL)
set(YINGCE_SIGN_COMMAND "")
get_filename_component(_sign_script ${CMAKE_CURRENT_LIST_DIR}/../packaging/windows/sign.sh ABSOLUTE)

if(YINGCE_SIGN_PKCS12 AND YINGCE_SIGN_PKCS11_MODULE)
  message(FATAL_ERROR "YINGCE_SIGN_PKCS12 and YINGCE_SIGN_PKCS11_MODULE are both set: sign with the file or with the token")
endif()
if(YINGCE_SIGN_PKCS11_MODULE AND (NOT YINGCE_SIGN_KEY_URI OR NOT YINGCE_SIGN_CERT))
  message(FATAL_ERROR "Signing with a token needs YINGCE_SIGN_KEY_URI (the key's pkcs11: URI) and YINGCE_SIGN_CERT "
                      "(its certificate) beside YINGCE_SIGN_PKCS11_MODULE")
endif()
if(YINGCE_SIGN_KEY_URI MATCHES "pin-value=")
  message(FATAL_ERROR "YINGCE_SIGN_KEY_URI holds the PIN (pin-value): give it in the environment variable "
                      "YINGCE_SIGN_PIN when building instead")
endif()
if(YINGCE_RELEASE AND NOT YINGCE_SIGN_PKCS12 AND NOT YINGCE_SIGN_PKCS11_MODULE)
  message(FATAL_ERROR "A release (YINGCE_RELEASE=ON) is signed: set YINGCE_SIGN_PKCS12 (a PKCS#12 file) or "
                      "YINGCE_SIGN_PKCS11_MODULE, YINGCE_SIGN_KEY_URI and YINGCE_SIGN_CERT (a key on a hardware token)")
endif()
if(YINGCE_RELEASE AND NOT YINGCE_SIGN_TIMESTAMP_URL)
  message(FATAL_ERROR "A release (YINGCE_RELEASE=ON) is signed with a time stamp, so that its signatures (and the "
                      "online update's check of the upgrader) outlive the certificate: set YINGCE_SIGN_TIMESTAMP_URL "
                      "to an RFC 3161 time-stamp server")
endif()

if(YINGCE_SIGN_PKCS12 OR YINGCE_SIGN_PKCS11_MODULE)
  # One command for the deploy step and for makensis alike; a setting left empty here is not
  # taken from the build's environment either, so the build signs as configured.
  set(_script "#!/usr/bin/env bash\n# Made by cmake/WindowsSigning.cmake: signs the file given with this build's settings.\n")
  foreach(setting IN LISTS _sign_settings)
    string(REPLACE "'" "'\\''" _value "${${setting}}")
    if(_value STREQUAL "")
      string(APPEND _script "unset ${setting}\n")
    else()
      string(APPEND _script "export ${setting}='${_value}'\n")
    endif()
  endforeach()
  if(YINGCE_RELEASE)
    string(APPEND _script "export YINGCE_SIGN_RELEASE=1\n")
  else()
    string(APPEND _script "unset YINGCE_SIGN_RELEASE\n")
  endif()
  string(APPEND _script "exec '${_sign_script}' \"$@\"\n")
  set(YINGCE_SIGN_COMMAND ${PROJECT_BINARY_DIR}/sign-windows-file.sh)
  file(WRITE ${YINGCE_SIGN_COMMAND} "${_script}")
  file(CHMOD ${YINGCE_SIGN_COMMAND} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
  if(YINGCE_SIGN_TIMESTAMP_URL)
    message(STATUS "Signing the Windows files, time-stamped by ${YINGCE_SIGN_TIMESTAMP_URL}")
  else()
    message(STATUS "Signing the Windows files without a time stamp (not a release)")
  endif()
endif()
