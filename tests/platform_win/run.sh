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

# Copies signed under a test root made here, for the signature check: by the maker's signer
# (whose key the installation pins), by another signer under the same root, changed after
# signing, with data appended after the signature, and with data hidden inside the
# certificate table (its entry and the directory made longer: what the signature leaves out).
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Yingce Test Root" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$WORK/root.key" -out "$WORK/root.pem" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >"$WORK/signer.ext"
for signer in maker other; do
  openssl req -newkey rsa:2048 -nodes -subj "/CN=Yingce Test Signer $signer" \
    -keyout "$WORK/$signer.key" -out "$WORK/$signer.csr" 2>/dev/null
  openssl x509 -req -days 2 -in "$WORK/$signer.csr" -CA "$WORK/root.pem" -CAkey "$WORK/root.key" -CAcreateserial \
    -extfile "$WORK/signer.ext" -out "$WORK/$signer.pem" 2>/dev/null
  osslsigncode sign -certs "$WORK/$signer.pem" -key "$WORK/$signer.key" \
    -in "$BUILD/platform_win_test.exe" -out "$WORK/$signer.exe" >/dev/null
done
openssl x509 -in "$WORK/root.pem" -outform DER -out "$WORK/root.cer"
# The pin of setup.ini's [Update] SignerKeySha256: SHA-256 of the signer's public key (DER).
key_sha256() { openssl x509 -in "$1" -pubkey -noout | openssl pkey -pubin -outform DER | sha256sum | cut -d' ' -f1; }
PIN="$(key_sha256 "$WORK/maker.pem")"
OTHER_PIN="$(key_sha256 "$WORK/other.pem")"
cp "$WORK/maker.exe" "$WORK/tampered.exe"
printf '\xCC' | dd of="$WORK/tampered.exe" bs=1 seek=4200 conv=notrunc status=none
cp "$WORK/maker.exe" "$WORK/appended.exe"
printf 'MZ appended after the signature' >>"$WORK/appended.exe"
/usr/bin/python3 - "$WORK/maker.exe" "$WORK/padded.exe" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
pe = struct.unpack_from("<I", data, 0x3C)[0]
optional = pe + 24
magic = struct.unpack_from("<H", data, optional)[0]
entry = optional + (112 if magic == 0x20B else 96) + 4 * 8
offset, size = struct.unpack_from("<II", data, entry)
hidden = b"hidden payload!!" * 4  # a multiple of 8, not zeros
struct.pack_into("<I", data, entry + 4, size + len(hidden))
length = struct.unpack_from("<I", data, offset)[0]
struct.pack_into("<I", data, offset, length + len(hidden))
open(sys.argv[2], "wb").write(bytes(data) + hidden)
PY

if [ ! -x "$WINE" ] || ! timeout 300 "$WINE" wineboot --init >/dev/null 2>&1; then
  if [ "${YINGCE_REQUIRE_WINDOWS_PROOF:-0}" = 1 ]; then
    echo "FAIL: the platform layer cannot be run under Wine: wine64 could not start here (prefix $WINEPREFIX)" >&2
    exit 1
  fi
  echo "SKIP platform layer under Wine: wine64 could not start here (prefix $WINEPREFIX)"
  exit 0
fi

# Wine speaks to the console in the code page of the locale; UTF-8 keeps the names readable.
LC_ALL=C.UTF-8 timeout 300 "$WINE" "$BUILD/platform_win_test.exe" \
  --signed "Z:$WORK/maker.exe" --other-signer "Z:$WORK/other.exe" --tampered "Z:$WORK/tampered.exe" \
  --appended "Z:$WORK/appended.exe" --padded "Z:$WORK/padded.exe" --root "Z:$WORK/root.cer" --pin "$PIN" \
  --other-pin "$OTHER_PIN"
