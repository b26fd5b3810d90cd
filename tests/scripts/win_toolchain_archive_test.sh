#!/usr/bin/env bash
# The ready toolchain archive: unpacked only when its checksum and recipe match, never leaving
# a half-unpacked cache, and recording the source versions it was made from.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
FAILURES=0
ok() { echo "ok: $1"; }
bad() { echo "FAIL: $1" >&2; FAILURES=$((FAILURES + 1)); }

# make_archive <name> <recipe>: a small archive laid out as a cache, with its checksum file.
make_archive() {
    local content="$WORK/content-$1"
    mkdir -p "$content/stamps" "$content/qt/bin"
    echo "$2" >"$content/stamps/all"
    echo "2026-11-01T00:00:00Z" >"$content/stamps/packages"
    echo 304 >"$content/build-seconds"
    echo fake >"$content/qt/bin/Qt6Core.dll"
    tar -cJf "$WORK/$1.tar.xz" -C "$content" .
    sha256sum "$WORK/$1.tar.xz" >"$WORK/$1.tar.xz.sha256"
}
run() {  # run <archive> <cache>: the script's output in $WORK/out
    YINGCE_WIN_HOST_PACKAGES=0 YINGCE_WIN_TOOLCHAIN="$2" YINGCE_WIN_TOOLCHAIN_ARCHIVE="$1" \
        "$ROOT/scripts/win-toolchain" >"$WORK/out" 2>&1
}

make_archive good 1
if run "$WORK/good.tar.xz" "$WORK/cache" && [[ -f "$WORK/cache/qt/bin/Qt6Core.dll" ]] &&
    grep -qx "qt6-base 6.4.2+dfsg-10" "$WORK/cache/sources" && [[ ! -e "$WORK/cache/stamps/packages" ]] &&
    grep -q "unpacked from good.tar.xz" "$WORK/out"; then
    ok "a matching archive is unpacked, says so, records its sources and leaves the host packages to this machine"
else bad "matching archive: $(cat "$WORK/out")"; fi
if run "$WORK/good.tar.xz" "$WORK/cache" && grep -q "cached in" "$WORK/out"; then
    ok "run again, the cache is used as it is"
else bad "second run: $(cat "$WORK/out")"; fi

# A partial cache (an interrupted build) is replaced by the archive.
mkdir -p "$WORK/partial/stamps" && echo x >"$WORK/partial/stamps/curl"
if run "$WORK/good.tar.xz" "$WORK/partial" && [[ -f "$WORK/partial/stamps/all" && ! -e "$WORK/partial/stamps/curl" ]]; then
    ok "an incomplete cache is replaced by the archive"
else bad "partial cache: $(cat "$WORK/out")"; fi

make_archive damaged 1
echo "0000000000000000000000000000000000000000000000000000000000000000  damaged.tar.xz" >"$WORK/damaged.tar.xz.sha256"
if ! run "$WORK/damaged.tar.xz" "$WORK/cache-damaged" && grep -q "does not match its checksum" "$WORK/out" &&
    [[ ! -e "$WORK/cache-damaged" && ! -e "$WORK/cache-damaged.unpacking" ]]; then
    ok "an archive that does not match its checksum is refused and nothing is unpacked"
else bad "damaged archive: $(cat "$WORK/out")"; fi

make_archive other 2
if ! run "$WORK/other.tar.xz" "$WORK/cache-other" && grep -q "is not of recipe 1" "$WORK/out" &&
    [[ ! -e "$WORK/cache-other" && ! -e "$WORK/cache-other.unpacking" ]]; then
    ok "an archive of another recipe is refused and leaves no cache"
else bad "other recipe: $(cat "$WORK/out")"; fi

make_archive nosum 1
rm "$WORK/nosum.tar.xz.sha256"
if ! run "$WORK/nosum.tar.xz" "$WORK/cache-nosum" && grep -q "no checksum file" "$WORK/out"; then
    ok "an archive without its checksum file is refused"
else bad "no checksum: $(cat "$WORK/out")"; fi

[[ $FAILURES -eq 0 ]]
