#!/usr/bin/env bash
# The Debian package in a clean Debian 12 root: installed with apt (its declared dependencies
# fetched from Debian), with the program folder chosen at installation (preseeded debconf
# answer), then the installed program is run there by an account of the group yingce-helper
# against the demo's world on the host (PostgreSQL through ODBC, the FTP server, the netdisk
# and drive stand-in) until every row is backed up, and ended. Removing keeps the program
# folder; purging forgets it.
#
# The clean root is made once with debootstrap and kept outside the repository
# (YINGCE_DEB_ROOT_CACHE, default /opt/yingce-deb-root); every run works on a fresh overlay of
# it. Needs root (chroot, mounts); without it the test says so and is skipped.
#
#   tests/package_deb/run.sh <yingce-helper_*.deb>
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
DEB="$(realpath "${1:?usage: run.sh <package.deb>}")"
CACHE="${YINGCE_DEB_ROOT_CACHE:-/opt/yingce-deb-root}"
CHOSEN_FOLDER="/srv/映册助手数据"   # what the administrator answers to the debconf question
WAIT_SECONDS=180
EXIT_BOUND_SECONDS=20             # the program's own bound is 15 s

if [[ "$(id -u)" -ne 0 ]]; then
    echo "skipped: the package test needs root (chroot and mounts)"
    exit 0
fi

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "ok: $*"; }

# shellcheck source=../../scripts/lib/apt-sources.sh
source "$ROOT/scripts/lib/apt-sources.sh"

# The clean root takes its packages from where this machine takes its own (its apt sources),
# so the test runs unchanged behind a company's mirror.
make_base() {
    [[ -f "$CACHE/base.done" ]] && return
    local mirror entries
    mirror="$(apt_main_archive_uri)"
    entries="$(apt_deb_entries)"
    [[ -n "$mirror" ]] || fail "no deb entry for $(apt_release_codename) in this machine's apt sources to debootstrap from"
    echo "== Making the clean Debian 12 root in $CACHE/base (once, from $mirror)"
    command -v debootstrap >/dev/null || apt-get -o DPkg::Lock::Timeout=900 install -y -qq debootstrap
    rm -rf "$CACHE/base"
    mkdir -p "$CACHE/base" "$CACHE/archives/partial"
    debootstrap --variant=minbase "$(apt_release_codename)" "$CACHE/base" "$mirror" >"$CACHE/debootstrap.log" 2>&1 ||
        { tail -n 30 "$CACHE/debootstrap.log"; fail "debootstrap"; }
    # One-line entries; a keyring named by the host's entry is kept where the root has it too.
    awk -v root="$CACHE/base" '{
            gsub(/,/, " ", $3)
            opt = ""
            if ($4 != "-" && system("test -f \"" root $4 "\"") == 0) opt = "[signed-by=" $4 "] "
            print "deb " opt $1 " " $2 " " $3
        }' <<<"$entries" >"$CACHE/base/etc/apt/sources.list"
    touch "$CACHE/base.done"
}

WORK="$(mktemp -d)"
R="$WORK/root"
MOUNTS=()
cleanup() {
    set +e
    [[ -n "${PROGRAM_PID:-}" ]] && kill -KILL "$PROGRAM_PID" 2>/dev/null
    demo_world_stop 2>/dev/null
    local i
    for ((i = ${#MOUNTS[@]} - 1; i >= 0; i--)); do umount -l "${MOUNTS[i]}"; done
    rm -rf "$WORK"
}
trap cleanup EXIT

mount_fresh_root() {
    mkdir -p "$WORK/upper" "$WORK/work" "$R"
    mount -t overlay overlay -o "lowerdir=$CACHE/base,upperdir=$WORK/upper,workdir=$WORK/work" "$R"
    MOUNTS+=("$R")
    mount -t proc proc "$R/proc" && MOUNTS+=("$R/proc")
    mount --bind /dev "$R/dev" && MOUNTS+=("$R/dev")
    # Packages fetched once stay for the next run.
    mount --bind "$CACHE/archives" "$R/var/cache/apt/archives" && MOUNTS+=("$R/var/cache/apt/archives")
    cp /etc/resolv.conf "$R/etc/resolv.conf"
}

in_root() { chroot "$R" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

install_package() {
    echo "== Installing $(basename "$DEB") with apt, program folder $CHOSEN_FOLDER"
    cp "$DEB" "$R/tmp/package.deb"
    in_root apt-get -qq update
    echo "yingce-helper yingce-helper/program-folder string $CHOSEN_FOLDER" | in_root debconf-set-selections
    # psqlODBC only for this test: the demo's database is PostgreSQL standing in for SQL Server.
    in_root apt-get install -y -qq --no-install-recommends /tmp/package.deb odbc-postgresql >"$WORK/apt.log" 2>&1 ||
        { tail -n 40 "$WORK/apt.log"; fail "apt-get install of the package"; }
    in_root dpkg -s yingce-helper | grep -q '^Status: install ok installed' || fail "the package is not installed"
    pass "installed with its dependencies into a clean root"
}

check_installation() {
    [[ "$(cat "$R/etc/opt/yingce-helper/program-folder")" == "$CHOSEN_FOLDER" ]] ||
        fail "the program folder is not the chosen one"
    local owner
    owner="$(in_root stat -c '%G %a' "$CHOSEN_FOLDER")"   # names as the root knows them
    [[ "$owner" == "yingce-helper 2775" ]] || fail "the program folder is $owner, not group yingce-helper 2775"
    [[ -f "$R$CHOSEN_FOLDER/srvdbcfg.db" ]] || fail "no empty profile database in the program folder"
    grep -q '^Exec=/opt/yingce-helper/bin/YingceHelper$' "$R/usr/share/applications/yingce-helper.desktop" ||
        fail "no desktop entry"
    pass "program folder $CHOSEN_FOLDER (group yingce-helper, 2775, empty profile database), desktop entry"
}

run_program() {
    echo "== Running the installed program as an account of the group yingce-helper"
    local started=$SECONDS
    chroot "$R" /usr/bin/setpriv --reuid=tester --regid=tester --init-groups /usr/bin/env -i \
        PATH=/usr/bin:/bin LANG=C.UTF-8 HOME=/home/tester QT_QPA_PLATFORM=offscreen \
        /opt/yingce-helper/bin/YingceHelper >"$WORK/program.log" 2>&1 &
    PROGRAM_PID=$!
    while [[ "$(pending_rows)" -ne 0 && $((SECONDS - started)) -lt $WAIT_SECONDS ]]; do
        kill -0 "$PROGRAM_PID" 2>/dev/null || { cat "$WORK/program.log"; fail "the program ended early"; }
        sleep 2
    done
    [[ "$(pending_rows)" -eq 0 ]] || { report; fail "rows still pending after $WAIT_SECONDS s"; }
    pass "every row backed up in $((SECONDS - started)) s"
    local asked=$SECONDS
    kill -TERM "$PROGRAM_PID"
    local waited=0
    while kill -0 "$PROGRAM_PID" 2>/dev/null && [[ $waited -lt $((EXIT_BOUND_SECONDS * 5)) ]]; do
        sleep 0.2
        waited=$((waited + 1))
    done
    kill -0 "$PROGRAM_PID" 2>/dev/null && fail "the program did not end within $EXIT_BOUND_SECONDS s of SIGTERM"
    wait "$PROGRAM_PID" || true
    PROGRAM_PID=""
    pass "ended $((SECONDS - asked)) s after SIGTERM"
}

check_results() {
    local name missing=0
    for name in $(cd "$PICTURES" && ls); do
        cmp -s "$PICTURES/$name" "$FTP_ROOT/yingce_backup/$name" || { echo "differs on FTP: $name" >&2; missing=1; }
    done
    [[ $missing -eq 0 ]] || fail "the FTP copies differ from the pictures"
    pass "FTP copies identical to the pictures"
    ls "$R$CHOSEN_FOLDER"/BakLog/*.txt >/dev/null 2>&1 || fail "no backup log in the program folder"
    local stray
    stray="$(find "$R/opt/yingce-helper" -newer "$R/tmp/package.deb" ! -type d | grep -v '/program-folder$' || true)"
    [[ -z "$stray" ]] || fail "the program wrote beside its executable: $stray"
    pass "logs in the chosen folder, nothing written beside the executable"
}

remove_and_purge() {
    in_root apt-get remove -y -qq yingce-helper >/dev/null 2>&1
    [[ -f "$R$CHOSEN_FOLDER/config.ini" && -f "$R/etc/opt/yingce-helper/program-folder" ]] ||
        fail "removing lost the program folder or its name"
    in_root apt-get purge -y -qq yingce-helper >/dev/null 2>&1
    [[ ! -e "$R/etc/opt/yingce-helper" && -f "$R$CHOSEN_FOLDER/config.ini" ]] ||
        fail "purging should forget the folder's name and keep the folder"
    pass "remove keeps everything, purge forgets the folder's name and keeps the folder"
}

make_base
mount_fresh_root
install_package
check_installation
in_root useradd -m -G yingce-helper tester

DEMO="$R/tmp/demo"
DB_PREFIX=yingce_deb_test
PROGRAM_DIR="$R$CHOSEN_FOLDER"
mkdir -p "$DEMO"
# shellcheck source=../peers/demo_world.sh
source "$ROOT/tests/peers/demo_world.sh"
program_path() { printf '%s' "${1#"$R"}"; }   # the program sees the root's paths
"$ROOT/tests/peers/postgres.sh" start >/dev/null 2>&1
create_databases >/dev/null
make_pictures >/dev/null
start_ftp_server >/dev/null
start_netdisk >/dev/null
write_configuration >/dev/null
# Files an administrator puts into the folder are the group's to write, like the folder.
chmod g+w "$PROGRAM_DIR"/*
chmod -R a+rX "$DEMO"

run_program
check_results
remove_and_purge
echo "package test passed"
