#!/usr/bin/env bash
# The signing of the Windows files (packaging/windows/sign.sh, cmake/WindowsSigning.cmake), with
# the real osslsigncode on a small Windows program built here, a test certificate made here and
# a loopback RFC 3161 time-stamp server (tests/peers/timestamp_server.py):
#   - a release refuses to sign without a time-stamp server, before anything is signed, and the
#     configuration of a release build refuses it already; a test build signs without one;
#   - a release is signed with a time stamp the server gave;
#   - the PKCS#12 password and the token's PIN are never on osslsigncode's command line;
#   - a key on a token is handed to osslsigncode's PKCS#11 engine as module, key URI and
#     certificate; settings that cannot work are refused by name. No token is at hand here
#     (SoftHSM and OpenSSL's PKCS#11 engine are not installed), so signing with one is not tried:
#     osslsigncode is only seen to take the token's settings and fail, leaving the file as it was.
# Exits non-zero when a check fails.
set -uo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
SIGN="$ROOT/packaging/windows/sign.sh"
FAILURES=0
pass() { echo "ok   $*"; }
fail() { echo "FAIL $*" >&2; FAILURES=$((FAILURES + 1)); }
check() { local what=$1; shift; if "$@"; then pass "$what"; else fail "$what"; fi; }

for tool in osslsigncode openssl x86_64-w64-mingw32-gcc cmake python3; do
    command -v "$tool" >/dev/null || { echo "FAIL $tool is not installed (scripts/setup installs it)" >&2; exit 1; }
done

WORK="$(mktemp -d)"
TSA_PID=""
cleanup() {
    if [[ -n "$TSA_PID" ]]; then kill "$TSA_PID" 2>/dev/null; wait "$TSA_PID" 2>/dev/null; fi
    rm -rf "$WORK"
}
trap cleanup EXIT

# osslsigncode as the script starts it, its command line recorded (one line a run).
REAL_OSSLSIGNCODE="$(command -v osslsigncode)"
mkdir -p "$WORK/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\nexec "%s" "$@"\n' "$WORK/osslsigncode.runs" "$REAL_OSSLSIGNCODE" \
    >"$WORK/bin/osslsigncode"
chmod +x "$WORK/bin/osslsigncode"
export PATH="$WORK/bin:$PATH"
unset "${!YINGCE_SIGN_@}"

# A Windows program to sign, a test root and a code-signing certificate under it.
printf 'int main(void) { return 0; }\n' >"$WORK/program.c"
x86_64-w64-mingw32-gcc -o "$WORK/program.exe" "$WORK/program.c" || exit 1
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Yingce Test Root" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout "$WORK/root.key" -out "$WORK/root.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=Yingce Test Signer" -keyout "$WORK/signer.key" \
    -out "$WORK/signer.csr" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >"$WORK/signer.ext"
openssl x509 -req -days 2 -in "$WORK/signer.csr" -CA "$WORK/root.pem" -CAkey "$WORK/root.key" -CAcreateserial \
    -extfile "$WORK/signer.ext" -out "$WORK/signer.pem" 2>/dev/null
PASSWORD="p12-secret-$RANDOM$RANDOM"
openssl pkcs12 -export -inkey "$WORK/signer.key" -in "$WORK/signer.pem" -certfile "$WORK/root.pem" \
    -passout "pass:$PASSWORD" -out "$WORK/signer.p12"

mkdir -p "$WORK/tsa"
python3 "$ROOT/tests/peers/timestamp_server.py" "$WORK/tsa" >"$WORK/tsa.port" 2>"$WORK/tsa.log" &
TSA_PID=$!
for _ in $(seq 100); do [[ -s "$WORK/tsa.port" ]] && break; sleep 0.1; done
TSA_URL="http://127.0.0.1:$(head -n 1 "$WORK/tsa.port")/"

# Signs a fresh copy of the program as <name>.exe with the settings given (VAR=value ...);
# its exit code in $SIGNED_RC, its messages in $WORK/<name>.err.
sign_copy() {
    local name=$1
    shift
    cp "$WORK/program.exe" "$WORK/$name.exe"
    : >"$WORK/osslsigncode.runs"
    env "$@" "$SIGN" "$WORK/$name.exe" >"$WORK/$name.out" 2>"$WORK/$name.err"
    SIGNED_RC=$?
}
refused() { [[ $SIGNED_RC -ne 0 ]] && grep -qF -- "$2" "$WORK/$1.err"; }
unchanged() { cmp -s "$WORK/program.exe" "$WORK/$1.exe" && [[ ! -e "$WORK/$1.exe.signed" ]]; }
verification() { osslsigncode verify -CAfile "$WORK/root.pem" -TSA-CAfile "$WORK/tsa/tsa-root.pem" -in "$1" 2>&1; }
signed_by_test_root() { verification "$1" >/dev/null; }
time_stamped() { verification "$1" | grep -q "Timestamp Server Signature verification: ok"; }
never_ran() { [[ ! -s "$WORK/osslsigncode.runs" ]]; }
not_in_arguments() { ! grep -qF -- "$1" "$WORK/osslsigncode.runs"; }
in_arguments() { grep -qF -- "$1" "$WORK/osslsigncode.runs"; }

echo "== sign.sh with a PKCS#12 file"
P12=(YINGCE_SIGN_PKCS12="$WORK/signer.p12" YINGCE_SIGN_PASSWORD="$PASSWORD")
sign_copy release_without_ts "${P12[@]}" YINGCE_SIGN_RELEASE=1
check "a release without a time-stamp server is refused" \
    refused release_without_ts "set YINGCE_SIGN_TIMESTAMP_URL to an RFC 3161 time-stamp server"
check "before anything is signed, the file as it was" unchanged release_without_ts
check "osslsigncode never ran" never_ran
sign_copy release_on "${P12[@]}" YINGCE_SIGN_RELEASE=ON
check "a release flag written another way is a release too" refused release_on "set YINGCE_SIGN_TIMESTAMP_URL"

sign_copy test_build "${P12[@]}"
check "a test build signs without a time stamp" signed_by_test_root "$WORK/test_build.exe"
check "and says so" grep -q "without a time stamp" "$WORK/test_build.err"
check "its signature has no time stamp" eval '! time_stamped "$WORK/test_build.exe"'
check "the password is not on osslsigncode's command line" not_in_arguments "$PASSWORD"

sign_copy release "${P12[@]}" YINGCE_SIGN_RELEASE=1 YINGCE_SIGN_TIMESTAMP_URL="$TSA_URL"
check "a release with a time-stamp server is signed" signed_by_test_root "$WORK/release.exe"
check "with the server's time stamp" time_stamped "$WORK/release.exe"
check "the server was asked" test -s "$WORK/tsa/requests"
check "the password is not on osslsigncode's command line" not_in_arguments "$PASSWORD"

sign_copy wrong_password YINGCE_SIGN_PKCS12="$WORK/signer.p12" YINGCE_SIGN_PASSWORD=wrong
check "a wrong password fails with osslsigncode's reason" refused wrong_password "Wrong password"
check "and leaves the file as it was" unchanged wrong_password

echo "== sign.sh with a key on a token"
PIN="pin-$RANDOM$RANDOM"
URI="pkcs11:token=Yingce%20Test;object=signer;type=private"
TOKEN=(YINGCE_SIGN_PKCS11_MODULE="$WORK/no-such-module.so" YINGCE_SIGN_KEY_URI="$URI"
    YINGCE_SIGN_CERT="$WORK/signer.pem" YINGCE_SIGN_PIN="$PIN")
sign_copy token "${TOKEN[@]}" YINGCE_SIGN_TIMESTAMP_URL="$TSA_URL"
check "the module, the key's URI and the certificate go to osslsigncode" \
    in_arguments "-pkcs11module $WORK/no-such-module.so -certs $WORK/signer.pem -key $URI"
check "the PIN is read from a pipe" in_arguments "-readpass /dev/stdin"
check "and is not on osslsigncode's command line" not_in_arguments "$PIN"
check "a token that cannot be used fails with osslsigncode's reason" refused token "osslsigncode could not sign"
check "and leaves the file as it was" unchanged token
sign_copy token_engine "${TOKEN[@]}" YINGCE_SIGN_PKCS11_ENGINE="$WORK/engine.so"
check "an engine named is handed over too" in_arguments "-pkcs11engine $WORK/engine.so -pkcs11module"

sign_copy token_no_cert "${TOKEN[@]}" YINGCE_SIGN_CERT=
check "a token without the certificate is refused by name" refused token_no_cert "YINGCE_SIGN_CERT must name"
sign_copy token_no_uri "${TOKEN[@]}" YINGCE_SIGN_KEY_URI=
check "a token without the key's URI is refused by name" refused token_no_uri "YINGCE_SIGN_KEY_URI must name"
sign_copy token_pin_in_uri "${TOKEN[@]}" YINGCE_SIGN_KEY_URI="$URI?pin-value=$PIN"
check "a PIN inside the URI is refused" refused token_pin_in_uri "give it in YINGCE_SIGN_PIN"
check "before osslsigncode ran" never_ran
sign_copy both "${TOKEN[@]}" "${P12[@]}"
check "a file and a token at once are refused" refused both "sign with the file or with the token"
sign_copy no_key
check "no key at all is refused" refused no_key "no signing key"
check "and nothing is signed" unchanged no_key

echo "== the signing settings of a Windows build (configure time)"
PROJECT="$HERE/signing_project"
# Configures the settings project in <folder> with the definitions given; its output in <folder>.log.
configure() {
    local folder="$WORK/$1"
    shift
    cmake -S "$PROJECT" -B "$folder" "$@" >"$folder.log" 2>&1
}
configure_refused() {
    local name=$1 reason=$2
    shift 2
    ! configure "$name" "$@" && tr -s ' \n' ' ' <"$WORK/$name.log" | grep -qF -- "$reason"
}
check "a release without a time-stamp server does not configure" configure_refused cfg_release_no_ts \
    "set YINGCE_SIGN_TIMESTAMP_URL to an RFC 3161 time-stamp server" \
    -DYINGCE_RELEASE=ON -DYINGCE_SIGN_PKCS12="$WORK/signer.p12"
check "a release without a key does not configure" configure_refused cfg_release_no_key \
    "A release (YINGCE_RELEASE=ON) is signed: set YINGCE_SIGN_PKCS12" \
    -DYINGCE_RELEASE=ON -DYINGCE_SIGN_TIMESTAMP_URL="$TSA_URL"
check "a token without the certificate does not configure" configure_refused cfg_token_no_cert \
    "needs YINGCE_SIGN_KEY_URI (the key's pkcs11: URI) and YINGCE_SIGN_CERT" \
    -DYINGCE_SIGN_PKCS11_MODULE="$WORK/no-such-module.so" -DYINGCE_SIGN_KEY_URI="$URI"
check "a build that does not sign configures" configure cfg_unsigned
check "and has no signing command" test ! -e "$WORK/cfg_unsigned/sign-windows-file.sh"

# The time-stamp server from the environment at configure time, as a release build takes it.
configure_release() {
    YINGCE_SIGN_TIMESTAMP_URL="$TSA_URL" configure cfg_release -DYINGCE_RELEASE=ON -DYINGCE_SIGN_PKCS12="$WORK/signer.p12"
}
check "a release with a key and a time-stamp server (from the environment) configures" configure_release
cp "$WORK/program.exe" "$WORK/built_release.exe"
: >"$WORK/tsa/requests"
check "its signing command signs with a time stamp" \
    env YINGCE_SIGN_PASSWORD="$PASSWORD" "$WORK/cfg_release/sign-windows-file.sh" "$WORK/built_release.exe"
check "the file carries it" time_stamped "$WORK/built_release.exe"
check "the password is not in the build's files" eval '! grep -rqF -- "$PASSWORD" "$WORK/cfg_release"'

echo "$FAILURES failure(s)"
[[ $FAILURES -eq 0 ]]
