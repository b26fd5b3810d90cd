#!/usr/bin/env bash
# Authenticode-signs a Windows executable in place with osslsigncode. The certificate and its
# key come from a PKCS#12 file named by YINGCE_SIGN_PKCS12, its password (if any) from
# YINGCE_SIGN_PASSWORD; YINGCE_SIGN_TIMESTAMP_URL adds a time stamp (a release should have one,
# so the signature outlives the certificate).
#
#   packaging/windows/sign.sh <file.exe>
set -euo pipefail
FILE="$1"
: "${YINGCE_SIGN_PKCS12:?YINGCE_SIGN_PKCS12 must name the signing certificate (PKCS#12)}"
ARGS=(-pkcs12 "$YINGCE_SIGN_PKCS12" -n "澄枫映册助手" -h sha256)
if [[ -n "${YINGCE_SIGN_PASSWORD:-}" ]]; then ARGS+=(-pass "$YINGCE_SIGN_PASSWORD"); fi
if [[ -n "${YINGCE_SIGN_TIMESTAMP_URL:-}" ]]; then ARGS+=(-ts "$YINGCE_SIGN_TIMESTAMP_URL"); fi
osslsigncode sign "${ARGS[@]}" -in "$FILE" -out "$FILE.signed" >/dev/null
mv -f "$FILE.signed" "$FILE"
