#!/usr/bin/env bash
# The Debian entries the scripts take from the machine's apt sources, in both of apt's forms,
# from fixture folders: what the deb-src lines, the debootstrap mirror and the clean root's
# sources are made of.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# shellcheck source=../../scripts/lib/apt-sources.sh
source "$ROOT/scripts/lib/apt-sources.sh"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
FAILURES=0
expect() {  # expect <what> <expected> <actual>
    if [[ "$2" == "$3" ]]; then echo "ok: $1"; else
        printf 'FAIL: %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3"; FAILURES=$((FAILURES + 1)); fi
}
fixture() {  # fixture <name>: a fresh etc/apt and os-release under $WORK/<name>
    export APT_ETC="$WORK/$1/apt" APT_OS_RELEASE="$WORK/$1/os-release"
    mkdir -p "$APT_ETC/sources.list.d"
    printf 'ID=debian\nVERSION_CODENAME=bookworm\n' >"$APT_OS_RELEASE"
}

fixture one-line
cat >"$APT_ETC/sources.list" <<'L'
# A company's mirror, with options, a comment and a source line beside it
deb [arch=amd64 signed-by=/etc/keys/corp.gpg] http://mirror.corp.example/debian bookworm main contrib # main archive
deb-src http://mirror.corp.example/debian bookworm main
#deb http://old.example/debian bookworm main
deb http://mirror.corp.example/debian-security bookworm-security main
deb https://vendor.example/apt nodistro main
L
expect "one-line form: options, comments, deb-src and other releases" \
"http://mirror.corp.example/debian bookworm main,contrib /etc/keys/corp.gpg
http://mirror.corp.example/debian-security bookworm-security main -" "$(apt_deb_entries)"
expect "one-line form: the main archive" "http://mirror.corp.example/debian" "$(apt_main_archive_uri)"

fixture deb822
cat >"$APT_ETC/sources.list.d/debian.sources" <<'L'
Types: deb deb-src
URIs: http://mirror.corp.example/debian
Suites: bookworm bookworm-updates
Components: main non-free-firmware
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

# switched off
Types: deb
URIs: http://off.example/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb
URIs: http://mirror.corp.example/debian-security
Suites: bookworm-security
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 -----END PGP PUBLIC KEY BLOCK-----
L
cat >"$APT_ETC/sources.list.d/vendor.sources" <<'L'
Types: deb
URIs: https://vendor.example/apt
Suites: nodistro
Components: main
L
expect "deb822 form: several suites, a disabled entry, an inline key" \
"http://mirror.corp.example/debian bookworm main,non-free-firmware /usr/share/keyrings/debian-archive-keyring.gpg
http://mirror.corp.example/debian bookworm-updates main,non-free-firmware /usr/share/keyrings/debian-archive-keyring.gpg
http://mirror.corp.example/debian-security bookworm-security main -" "$(apt_deb_entries)"

fixture empty
expect "no entries: nothing, and no main archive" "" "$(apt_deb_entries; apt_main_archive_uri)"

[[ $FAILURES -eq 0 ]]
