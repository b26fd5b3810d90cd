# Cross-building the program for 64-bit Windows on Linux with mingw-w64 (Debian's compilers
# with the posix thread model), against the Qt, libcurl and GoogleTest that scripts/win-toolchain
# builds into its cache (YINGCE_WIN_TOOLCHAIN, default /opt/yingce-win-toolchain):
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/windows-mingw.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(DEFINED ENV{YINGCE_WIN_TOOLCHAIN})
  set(YINGCE_WIN_TOOLCHAIN $ENV{YINGCE_WIN_TOOLCHAIN})
else()
  set(YINGCE_WIN_TOOLCHAIN /opt/yingce-win-toolchain)
endif()

# The cache's Qt and libraries are found as the target's; programs (moc, rcc, uic) are the
# host Qt's, named by QT_HOST_PATH.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${YINGCE_WIN_TOOLCHAIN}/qt ${YINGCE_WIN_TOOLCHAIN}/mingw)
set(CMAKE_PREFIX_PATH ${YINGCE_WIN_TOOLCHAIN}/qt ${YINGCE_WIN_TOOLCHAIN}/mingw)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
