#!/usr/bin/env bash
# Builds the Windows side of the platform layer with mingw-w64 and runs its test program
# under Wine in a temporary prefix, bounded in time. Exits non-zero when a check fails; when
# Wine cannot start here it says so and exits 0 (skipped).
#
#   tests/platform_win/run.sh [build-folder]      (default: build-mingw beside the sources)
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
BUILD="${1:-$ROOT/build-mingw}"
WINE="$(command -v wine64 || echo /usr/lib/wine/wine64)"
WINESERVER="$(command -v wineserver || echo /usr/lib/wine/wineserver)"

cmake -S "$HERE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$HERE/mingw-w64.cmake" >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

WORK="$(mktemp -d)"
export WINEPREFIX="$WORK/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# A copy signed under a test root made here, for the signature check.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Yingce Test Root" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$WORK/root.key" -out "$WORK/root.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=Yingce Test Signer" \
  -keyout "$WORK/signer.key" -out "$WORK/signer.csr" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >"$WORK/signer.ext"
openssl x509 -req -days 2 -in "$WORK/signer.csr" -CA "$WORK/root.pem" -CAkey "$WORK/root.key" -CAcreateserial \
  -extfile "$WORK/signer.ext" -out "$WORK/signer.pem" 2>/dev/null
openssl x509 -in "$WORK/root.pem" -outform DER -out "$WORK/root.cer"
osslsigncode sign -certs "$WORK/signer.pem" -key "$WORK/signer.key" \
  -in "$BUILD/platform_win_test.exe" -out "$WORK/signed.exe" >/dev/null
# The same, changed after signing: one byte of its code.
cp "$WORK/signed.exe" "$WORK/tampered.exe"
printf '\xCC' | dd of="$WORK/tampered.exe" bs=1 seek=4200 conv=notrunc status=none

if [ ! -x "$WINE" ] || ! timeout 300 "$WINE" wineboot --init >/dev/null 2>&1; then
  echo "SKIP platform layer under Wine: wine64 could not start here (prefix $WINEPREFIX)"
  exit 0
fi

# Wine speaks to the console in the code page of the locale; UTF-8 keeps the names readable.
LC_ALL=C.UTF-8 timeout 300 "$WINE" "$BUILD/platform_win_test.exe" \
  --signed "Z:$WORK/signed.exe" --tampered "Z:$WORK/tampered.exe" --root "Z:$WORK/root.cer"
