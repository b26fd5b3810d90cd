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
status=0
LC_ALL=C.UTF-8 timeout 300 "$WINE" "$BUILD/platform_win_test.exe" \
  --signed "Z:$WORK/maker.exe" --other-signer "Z:$WORK/other.exe" --tampered "Z:$WORK/tampered.exe" \
  --appended "Z:$WORK/appended.exe" --padded "Z:$WORK/padded.exe" --root "Z:$WORK/root.cer" --pin "$PIN" \
  --other-pin "$OTHER_PIN" || status=$?

# The service host under Wine's Service Control Manager: the test program registered as a
# service, started with net start, stopped with net stop. Wine's net stop does not wait, so the
# states are read with sc query until the service has stopped: STOP_PENDING with a wait hint,
# then STOPPED with the service's own exit code (7). The prefix's server made anew as one that
# persists keeps the manager (a system process) alive between the commands.
echo "[ RUN  ] service host under the Service Control Manager"
"$WINESERVER" -k >/dev/null 2>&1 || true
"$WINESERVER" -p
service_failures=0
service_fail() { echo "  FAIL $*"; service_failures=$((service_failures + 1)); }
# A query the manager cannot answer at that moment (busy with the stop) reads as no state yet.
service_state() { { LC_ALL=C.UTF-8 "$WINE" sc query YingceTestService || true; } | tr -d '\r' | awk '/STATE/ {print $4}'; }
SERVICE_FILE="$WORK/service-ran.txt"
LC_ALL=C.UTF-8 "$WINE" sc create YingceTestService \
  binPath= "\"Z:${BUILD//\//\\}\\platform_win_test.exe\" --service-child Z:${SERVICE_FILE//\//\\}" \
  start= demand DisplayName= "映册测试服务" >/dev/null || service_fail "sc create"
started=0
for attempt in 1 2 3 4 5; do  # the manager may still be starting with the prefix
  if LC_ALL=C.UTF-8 "$WINE" net start YingceTestService >/dev/null 2>&1; then started=1; break; fi
  sleep 1
done
[ "$started" = 1 ] || service_fail "net start"
[ "$(service_state)" = RUNNING ] && echo "  ok   RUNNING after net start" || service_fail "state after net start: $(service_state)"
[ "$(cat "$SERVICE_FILE" 2>/dev/null)" = running ] && echo "  ok   the service's work runs" || service_fail "no work ran"
LC_ALL=C.UTF-8 "$WINE" net stop YingceTestService >/dev/null 2>&1 || service_fail "net stop"
seen=""
for i in $(seq 1 100); do
  state="$(service_state)"
  [ "$state" = STOP_PENDING ] && seen="$seen $({ LC_ALL=C.UTF-8 "$WINE" sc query YingceTestService || true; } | tr -d '\r' | awk '/CHECKPOINT/ {print $3}')"
  [ "$state" = STOPPED ] && break
  sleep 0.2
done
query="$({ LC_ALL=C.UTF-8 "$WINE" sc query YingceTestService || true; } | tr -d '\r')"
echo "$query" | sed 's/^/       /'
[ -n "$seen" ] && echo "  ok   STOP_PENDING while the work ends (checkpoints$seen)" || service_fail "no STOP_PENDING seen"
case "$seen" in *0x2*) echo "  ok   the stop's progress reported again while it lasts" ;; *) service_fail "no second checkpoint" ;; esac
echo "$query" | grep -q 'STATE *: 1 *STOPPED' && echo "  ok   STOPPED" || service_fail "not stopped"
echo "$query" | grep -q 'SERVICE_EXIT_CODE *: 7 ' && echo "  ok   the exit code 7 reported" || service_fail "exit code"
[ "$(cat "$SERVICE_FILE" 2>/dev/null)" = stopped ] && echo "  ok   the work ended after the stop" || service_fail "the work did not end"
LC_ALL=C.UTF-8 "$WINE" sc delete YingceTestService >/dev/null || service_fail "sc delete"
echo "[ $([ $service_failures = 0 ] && echo ' OK ' || echo FAIL) ] service host under the Service Control Manager"
[ "$status" = 0 ] && [ "$service_failures" = 0 ]
