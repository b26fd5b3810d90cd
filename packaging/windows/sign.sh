#!/usr/bin/env bash
# Authenticode-signs a Windows executable in place with osslsigncode.
#
#   packaging/windows/sign.sh <file.exe>
#
# The key, one of:
#   YINGCE_SIGN_PKCS12            the certificate and its key in a PKCS#12 file; its password (if
#                                 any) in YINGCE_SIGN_PASSWORD
#   YINGCE_SIGN_PKCS11_MODULE     a key on a hardware token: the token's PKCS#11 module, with
#   YINGCE_SIGN_KEY_URI           the key's PKCS#11 URI (pkcs11:...),
#   YINGCE_SIGN_CERT              the signing certificate and its chain (PEM or DER), and the PIN
#                                 (if the token asks for one) in YINGCE_SIGN_PIN;
#   YINGCE_SIGN_PKCS11_ENGINE     OpenSSL's PKCS#11 engine, where osslsigncode does not find it
# The time stamp: YINGCE_SIGN_TIMESTAMP_URL, an RFC 3161 time-stamp server. Without one the
# signature is only valid while the certificate is, and so is the online update's check of an
# upgrader; YINGCE_SIGN_RELEASE=1 (a release build; any value but 0 or empty) therefore refuses
# to sign without one.
#
# The password and the PIN reach osslsigncode through a pipe, never on its command line, which
# any user of the machine can read while it runs. The file is replaced only once it is signed.
set -euo pipefail

fail() {
    echo "sign.sh: $*" >&2
    exit 1
}

[[ $# -eq 1 && -f "$1" ]] || fail "usage: sign.sh <file.exe> (an existing file)"
FILE="$1"
SIGNED="$FILE.signed"
PKCS12="${YINGCE_SIGN_PKCS12:-}"
MODULE="${YINGCE_SIGN_PKCS11_MODULE:-}"
TIMESTAMP_URL="${YINGCE_SIGN_TIMESTAMP_URL:-}"

RELEASE="${YINGCE_SIGN_RELEASE:-0}"   # any value but 0 is a release: a typo never skips the time stamp
if [[ "$RELEASE" != 0 && -z "$TIMESTAMP_URL" ]]; then
    fail "a release is signed with a time stamp, so that its signatures (and the online update's check" \
        "of the upgrader) outlive the certificate: set YINGCE_SIGN_TIMESTAMP_URL to an RFC 3161 time-stamp server"
fi

ARGS=(-n "澄枫映册助手" -h sha256)
SECRET=""
if [[ -n "$PKCS12" && -n "$MODULE" ]]; then
    fail "YINGCE_SIGN_PKCS12 and YINGCE_SIGN_PKCS11_MODULE are both set: sign with the file or with the token"
elif [[ -n "$PKCS12" ]]; then
    ARGS+=(-pkcs12 "$PKCS12")
    SECRET="${YINGCE_SIGN_PASSWORD:-}"
elif [[ -n "$MODULE" ]]; then
    [[ -n "${YINGCE_SIGN_KEY_URI:-}" ]] || fail "YINGCE_SIGN_KEY_URI must name the key on the token (pkcs11:...)"
    [[ -n "${YINGCE_SIGN_CERT:-}" ]] || fail "YINGCE_SIGN_CERT must name the certificate of the key on the token"
    # A PIN inside the URI would stand on osslsigncode's command line.
    [[ "$YINGCE_SIGN_KEY_URI" != *pin-value=* ]] ||
        fail "YINGCE_SIGN_KEY_URI holds the PIN (pin-value): give it in YINGCE_SIGN_PIN instead"
    if [[ -n "${YINGCE_SIGN_PKCS11_ENGINE:-}" ]]; then ARGS+=(-pkcs11engine "$YINGCE_SIGN_PKCS11_ENGINE"); fi
    ARGS+=(-pkcs11module "$MODULE" -certs "$YINGCE_SIGN_CERT" -key "$YINGCE_SIGN_KEY_URI")
    SECRET="${YINGCE_SIGN_PIN:-}"
else
    fail "no signing key: set YINGCE_SIGN_PKCS12 (a PKCS#12 file) or YINGCE_SIGN_PKCS11_MODULE," \
        "YINGCE_SIGN_KEY_URI and YINGCE_SIGN_CERT (a key on a hardware token)"
fi

if [[ -n "$TIMESTAMP_URL" ]]; then
    ARGS+=(-ts "$TIMESTAMP_URL")
else
    echo "sign.sh: signing $FILE without a time stamp: the signature ends with the certificate" >&2
fi

trap 'rm -f "$SIGNED"' EXIT
rm -f "$SIGNED"
# osslsigncode tells why it failed on either stream; its output is shown only then.
if [[ -n "$SECRET" ]]; then
    # printf is the shell's own: the secret is in no process's arguments.
    OUTPUT="$(printf '%s' "$SECRET" | osslsigncode sign "${ARGS[@]}" -readpass /dev/stdin -in "$FILE" -out "$SIGNED" 2>&1)" ||
        fail "osslsigncode could not sign $FILE:"$'\n'"$OUTPUT"
else
    OUTPUT="$(osslsigncode sign "${ARGS[@]}" -in "$FILE" -out "$SIGNED" </dev/null 2>&1)" ||
        fail "osslsigncode could not sign $FILE:"$'\n'"$OUTPUT"
fi
mv -f "$SIGNED" "$FILE"
