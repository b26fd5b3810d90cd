#!/usr/bin/env bash
# The release number in the versions the build writes: the Debian package made by cpack from
# the project's own package settings (cmake/DebianPackage.cmake, here without the program) has
# the version <epoch>:1.5.<release>.<build number>, and dpkg sorts it after every version of the
# earlier date-based scheme (1.5.<build number>) and before the next release; the Windows file
# version is 1.5.<release>.<serial>. Exits non-zero when a check fails.
set -uo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
FAILURES=0
pass() { echo "ok   $*"; }
fail() { echo "FAIL $*" >&2; FAILURES=$((FAILURES + 1)); }

for tool in cmake cpack dpkg dpkg-deb; do
    command -v "$tool" >/dev/null || { echo "FAIL $tool is not installed" >&2; exit 1; }
done
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

release="$(sed -n 's/.*kUpdateReleaseNumber = \([0-9]*\).*/\1/p' "$ROOT/src/update/UpdateCheck.h")"
build="$(sed -n 's/.*buildNumber = \([0-9]*\).*/\1/p' "$ROOT/src/base/ProcessValues.h")"

mkdir -p "$WORK/project"
cat >"$WORK/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(yingce VERSION 1.5 LANGUAGES NONE)
set(PROJECT_SOURCE_DIR "$ROOT")
list(APPEND CMAKE_MODULE_PATH "$ROOT/cmake")
include(DebianPackage)
file(WRITE \${CMAKE_BINARY_DIR}/file-version "\${YINGCE_FILE_VERSION}")
CMAKE
if cmake -S "$WORK/project" -B "$WORK/build" -DYINGCE_BUILD_SERIAL=3 >"$WORK/configure.log" 2>&1 &&
    (cd "$WORK/build" && cpack -G DEB >"$WORK/cpack.log" 2>&1); then
    deb="$(ls "$WORK"/build/*.deb)"
    version="$(dpkg-deb -f "$deb" Version)"
    [[ "$version" == "1:1.5.$release.$build" ]] && pass "package version $version" ||
        fail "package version $version, not 1:1.5.$release.$build"
    # Earlier package versions, the date-based scheme, the newest one possible among them last.
    for earlier in 1.5.2026061501 1.5.2026123199 1.5.9999999999; do
        dpkg --compare-versions "$version" gt "$earlier" && pass "$version sorts after $earlier" ||
            fail "$version does not sort after $earlier"
    done
    dpkg --compare-versions "$version" lt "1:1.5.$((release + 1)).$build" && pass "the next release sorts after it" ||
        fail "the next release does not sort after $version"
    file_version="$(cat "$WORK/build/file-version")"
    [[ "$file_version" == "1.5.$release.3" ]] && pass "Windows file version $file_version" ||
        fail "Windows file version $file_version, not 1.5.$release.3"
else
    fail "the package could not be made"
    tail -n 20 "$WORK/configure.log" "$WORK/cpack.log" 2>/dev/null
fi

if cmake -S "$WORK/project" -B "$WORK/bad" -DYINGCE_BUILD_SERIAL=70000 >/dev/null 2>&1; then
    fail "a serial beyond 16 bits was taken"
else
    pass "a serial beyond 16 bits is refused"
fi
exit $((FAILURES > 0))
