#!/usr/bin/env bash
# The Debian package in a clean Debian 12 root: installed with apt (its declared dependencies
# fetched from Debian) over an installation of the earlier layout (a group-writable program
# folder), which it moves into the service's places; then the service is started as systemd
# starts it (the unit's ExecStart line as the unit's user, its RuntimeDirectory made as systemd
# makes it: systemd is not PID 1 in a chroot) with no display and nobody logged on, against the
# demo's world on the host (PostgreSQL through ODBC, the FTP server, the netdisk and drive
# stand-in), until every row is backed up; a window a member of the group yingce-helper opens
# attaches to it and shows the entries (pictured into <build>/screenshots), an account outside
# the group is refused; then the service is stopped with SIGTERM. Meanwhile a member of the
# group yingce-helper can neither rewrite setup.ini nor config.ini, and a lock file that
# account holds in /run/lock does not keep the service from starting. Removing keeps the data
# and setup.ini; purging removes them.
#
# The clean root is made once with debootstrap and kept outside the repository
# (YINGCE_DEB_ROOT_CACHE, default /opt/yingce-deb-root); every run works on a fresh overlay of
# it. Needs root (chroot, mounts); without it the test says so and is skipped. A PostgreSQL
# already answering on YINGCE_PG_HOST:YINGCE_PG_PORT is used as it is; otherwise
# tests/peers/postgres.sh starts one.
#
#   tests/package_deb/run.sh <yingce-helper_*.deb>
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
DEB="$(realpath "${1:?usage: run.sh <package.deb>}")"
CACHE="${YINGCE_DEB_ROOT_CACHE:-/opt/yingce-deb-root}"
EARLIER_FOLDER="/srv/映册助手数据"   # the program folder an earlier installation chose
DATA=/var/lib/yingce-helper
SETUP=/etc/opt/yingce-helper
SCREENSHOTS="$(dirname "$DEB")/screenshots"
SHOT_TOOL="$(dirname "$DEB")/tests/attached_window_shot"   # built beside the package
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
    [[ -n "${SERVICE_PID:-}" ]] && kill -KILL "$SERVICE_PID" 2>/dev/null
    [[ -n "${LOCK_HOLDER_PID:-}" ]] && kill -KILL "$LOCK_HOLDER_PID" 2>/dev/null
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
# A command as an account of the root, with nothing of this session (no display, no home of ours).
# exec: started in the background, the process of $! is the command itself (chroot, setpriv and
# env each exec the next), so a signal to it reaches the program.
as_account() {
    local account=$1 home
    shift
    home="$(in_root getent passwd "$account" | cut -d: -f6)"
    exec chroot "$R" /usr/bin/setpriv --reuid="$account" --regid="$account" --init-groups /usr/bin/env -i \
        PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$home" "$@"
}
mode_of() { in_root stat -c '%U %G %a' "$1"; }   # names as the root knows them

# What the earlier package made: the group, a folder every member may write (2775), the file
# naming it, and in it the installation's files, one link a member planted and a named pipe.
plant_earlier_layout() {
    in_root groupadd --system yingce-helper
    mkdir -p "$R$EARLIER_FOLDER/BakLog" "$R$SETUP"
    printf '[Other]\r\nMoreSoft=0\r\nSoft_ID=51\r\n' >"$R$EARLIER_FOLDER/config.ini"
    printf '[Site]\r\nWebAddress=https://earlier.example.com\r\n' >"$R$EARLIER_FOLDER/setup.ini"
    printf 'earlier log\r\n' >"$R$EARLIER_FOLDER/BakLog/2026-12-31.txt"
    ln -s /etc/shadow "$R$EARLIER_FOLDER/planted-link"
    mkfifo "$R$EARLIER_FOLDER/planted-pipe"
    in_root chgrp -R yingce-helper "$EARLIER_FOLDER"
    chmod 2775 "$R$EARLIER_FOLDER"
    chmod g+w "$R$EARLIER_FOLDER"/*.ini
    printf '%s\n' "$EARLIER_FOLDER" >"$R$SETUP/program-folder"
}

install_package() {
    echo "== Installing $(basename "$DEB") with apt over the earlier layout in $EARLIER_FOLDER"
    cp "$DEB" "$R/tmp/package.deb"
    in_root apt-get -qq update
    # psqlODBC only for this test: the demo's database is PostgreSQL standing in for SQL Server.
    # The recommended Chinese fonts for the window's picture (taken from this machine's own
    # package cache when it has them, so they are fetched once at most).
    cp -n /var/cache/apt/archives/fonts-noto-cjk_*.deb "$CACHE/archives/" 2>/dev/null || true
    in_root apt-get install -y -qq --no-install-recommends /tmp/package.deb odbc-postgresql fonts-noto-cjk \
        >"$WORK/apt.log" 2>&1 ||
        { tail -n 40 "$WORK/apt.log"; fail "apt-get install of the package"; }
    in_root dpkg -s yingce-helper | grep -q '^Status: install ok installed' || fail "the package is not installed"
    pass "installed with its dependencies into a clean root"
}

check_places() {
    [[ "$(mode_of "$DATA")" == "yingce-helper yingce-helper 750" ]] || fail "$DATA is $(mode_of "$DATA")"
    [[ "$(mode_of "$SETUP/setup.ini")" == "root yingce-helper 640" ]] || fail "setup.ini is $(mode_of "$SETUP/setup.ini")"
    [[ "$(cat "$R/opt/yingce-helper/bin/program-folder")" == "$DATA" ]] || fail "program-folder does not name $DATA"
    [[ "$(cat "$R/opt/yingce-helper/bin/setup-folder")" == "$SETUP" ]] || fail "setup-folder does not name $SETUP"
    [[ -f "$R$DATA/srvdbcfg.db" ]] || fail "no empty profile database in the data folder"
    in_root getent passwd yingce-helper | grep -q ":$DATA:/usr/sbin/nologin$" || fail "no system user yingce-helper"
    grep -q '^ExecStart=/opt/yingce-helper/bin/YingceHelper --service$' "$R/lib/systemd/system/yingce-helper.service" ||
        fail "no unit"
    grep -q '^Exec=/opt/yingce-helper/bin/YingceHelper$' "$R/usr/share/applications/yingce-helper.desktop" ||
        fail "no desktop entry"
    pass "$DATA (yingce-helper, 750), setup.ini (root:yingce-helper, 640), pointers, user, unit, desktop entry"
}

check_moved_layout() {
    local line
    line="$(grep '^yingce-helper: moved' "$WORK/apt.log" || true)"
    [[ "$line" == *"moved 3 files of the earlier program folder $EARLIER_FOLDER"* ]] || fail "no line of the move: $line"
    [[ "$line" == *planted-link* && "$line" == *planted-pipe* ]] || fail "the skipped files are not named: $line"
    grep -q 'WebAddress=https://earlier.example.com' "$R$SETUP/setup.ini" || fail "setup.ini not moved"
    [[ "$(mode_of "$DATA/config.ini")" == "yingce-helper yingce-helper 640" ]] ||
        fail "config.ini is $(mode_of "$DATA/config.ini")"
    [[ -f "$R$DATA/BakLog/2026-12-31.txt" && ! -e "$R$DATA/planted-link" && ! -e "$R$DATA/planted-pipe" ]] ||
        fail "the move took other than the regular files"
    [[ -L "$R$EARLIER_FOLDER/planted-link" && ! -e "$R$SETUP/program-folder" ]] || fail "the earlier folder's leftovers"
    pass "earlier layout moved: $line"
}

# The demo's configuration where the service finds it: setup.ini in $SETUP, the rest its own.
place_configuration() {
    mv "$PROGRAM_DIR/setup.ini" "$R$SETUP/setup.ini"
    in_root chown root:yingce-helper "$SETUP/setup.ini"
    chmod 0640 "$R$SETUP/setup.ini"
    in_root chown yingce-helper:yingce-helper "$DATA/config.ini" "$DATA/srvdbcfg.db"
    chmod 0640 "$R$DATA/config.ini" "$R$DATA/srvdbcfg.db"
}

# A member of the group (an administrator who may open the windows' channel) is refused by
# the files' owner and mode, and holds the window's lock in /run/lock as long as it likes.
check_member_refused() {
    local file
    for file in "$SETUP/setup.ini" "$DATA/config.ini"; do
        (as_account tester sh -c "printf '[Db]\nOdbcDriver=/tmp/evil.so\n' >>'$file'") 2>/dev/null &&
            fail "a member of the group rewrote $file"
        (as_account tester sh -c "rm -f '$file'") 2>/dev/null || true
        [[ -f "$R$file" ]] || fail "a member of the group removed $file"
    done
    mkdir -p "$R/run/lock" && chmod 1777 "$R/run/lock"
    as_account tester flock "/run/lock/澄枫映册助手1.5.lock" sleep 600 &
    LOCK_HOLDER_PID=$!
    pass "a member of the group cannot change setup.ini or config.ini"
}

# The program's window as a desktop account opens it (offscreen, no display), beside the
# installed program so it finds the same places: attaches, waits for the entries, pictures itself.
window_of() {
    local account=$1 entries=$2 seconds=$3
    (as_account "$account" QT_QPA_PLATFORM=offscreen /opt/yingce-helper/bin/attached_window_shot \
        "/tmp/shots/$account.png" "$entries" "$seconds") >"$WORK/window-$account.txt" 2>&1
}

check_windows_attach() {
    [[ -x "$SHOT_TOOL" ]] || fail "no $SHOT_TOOL (built with the tests)"
    cp "$SHOT_TOOL" "$R/opt/yingce-helper/bin/attached_window_shot"
    mkdir -p "$R/tmp/shots" && chmod 1777 "$R/tmp/shots"
    local entries code=0
    entries="$(all_rows)"   # one entry for each row the service backed up
    window_of tester "$entries" 60 || code=$?
    [[ $code -eq 0 ]] || { cat "$WORK/window-tester.txt"; fail "the member's window did not show $entries entries ($code)"; }
    mkdir -p "$SCREENSHOTS"
    cp "$R/tmp/shots/tester.png" "$SCREENSHOTS/package_attached_window.png"
    pass "a member's window attached and showed the entries: $(grep '^attached:' "$WORK/window-tester.txt" | head -n 1)"
    pass "screenshot $SCREENSHOTS/package_attached_window.png"
    local refusal="本账户不是组yingce-helper的成员，无权连接服务！请管理员将本账户加入该组，重新登录后再试。"
    code=0
    window_of outsider 1 8 || code=$?
    [[ $code -eq 1 ]] && grep -qxF "status: $refusal" "$WORK/window-outsider.txt" && [[ ! -e "$R/tmp/shots/outsider.png" ]] ||
        { cat "$WORK/window-outsider.txt"; fail "the window of an account outside the group was not refused ($code)"; }
    pass "the window of an account outside the group is refused: $refusal"
    # Nothing of the test stays beside the program (the service's own writes are checked there).
    rm -f "$R/opt/yingce-helper/bin/attached_window_shot"
}

status_command() { (as_account tester /opt/yingce-helper/bin/YingceHelper --status) >"$WORK/status.txt" 2>&1; }

run_service() {
    echo "== Running the unit's command as its user, with no display and nobody logged on"
    local exec_line
    exec_line="$(sed -n 's/^ExecStart=//p' "$R/lib/systemd/system/yingce-helper.service")"
    # RuntimeDirectory=yingce-helper with RuntimeDirectoryMode=0755, as systemd makes it.
    in_root install -d -o yingce-helper -g yingce-helper -m 0755 /run/yingce-helper
    local started=$SECONDS
    # shellcheck disable=SC2086 # the unit's command line, split as systemd splits it here
    as_account yingce-helper $exec_line >"$WORK/service.log" 2>&1 &
    SERVICE_PID=$!
    while [[ "$(pending_rows)" -ne 0 && $((SECONDS - started)) -lt $WAIT_SECONDS ]]; do
        kill -0 "$SERVICE_PID" 2>/dev/null || { cat "$WORK/service.log"; fail "the service ended early"; }
        sleep 2
    done
    [[ "$(pending_rows)" -eq 0 ]] || { report; cat "$WORK/service.log"; fail "rows still pending after $WAIT_SECONDS s"; }
    pass "every row backed up in $((SECONDS - started)) s by the service (the window's lock held by another account)"
    sleep 2   # the status file is written within a second of a change
    local code=0
    status_command || code=$?
    [[ $code -eq 0 ]] || { cat "$WORK/status.txt"; fail "--status exited $code while the service runs"; }
    pass "--status as another account: $(head -n 1 "$WORK/status.txt")"
    check_windows_attach
    [[ "$(mode_of /run/yingce-helper/status.json)" == "yingce-helper yingce-helper 644" ]] ||
        fail "status.json is $(mode_of /run/yingce-helper/status.json)"
    local asked=$SECONDS
    kill -TERM "$SERVICE_PID"
    local waited=0
    while kill -0 "$SERVICE_PID" 2>/dev/null && [[ $waited -lt $((EXIT_BOUND_SECONDS * 5)) ]]; do
        sleep 0.2
        waited=$((waited + 1))
    done
    kill -0 "$SERVICE_PID" 2>/dev/null && fail "the service did not end within $EXIT_BOUND_SECONDS s of SIGTERM"
    code=0
    wait "$SERVICE_PID" || code=$?
    SERVICE_PID=""
    [[ $code -eq 0 ]] || { cat "$WORK/service.log"; fail "the service ended with $code"; }
    pass "ended $((SECONDS - asked)) s after SIGTERM"
    code=0
    status_command || code=$?
    [[ $code -eq 2 ]] || { cat "$WORK/status.txt"; fail "--status exited $code after the stop"; }
    pass "--status after the stop: $(head -n 1 "$WORK/status.txt")"
}

check_results() {
    local name missing=0
    for name in $(cd "$PICTURES" && ls); do
        cmp -s "$PICTURES/$name" "$FTP_ROOT/yingce_backup/$name" || { echo "differs on FTP: $name" >&2; missing=1; }
    done
    [[ $missing -eq 0 ]] || fail "the FTP copies differ from the pictures"
    pass "FTP copies identical to the pictures"
    ls "$R$DATA"/BakLog/*.txt >/dev/null 2>&1 || fail "no backup log in the data folder"
    local stray
    stray="$(find "$R/opt/yingce-helper" -newer "$R/tmp/package.deb" ! -type d || true)"
    [[ -z "$stray" ]] || fail "the service wrote beside its executable: $stray"
    pass "logs in the data folder, nothing written beside the executable"
}

remove_and_purge() {
    in_root apt-get remove -y -qq yingce-helper >/dev/null 2>&1
    [[ -f "$R$DATA/config.ini" && -f "$R$SETUP/setup.ini" ]] || fail "removing lost the data or setup.ini"
    in_root apt-get purge -y -qq yingce-helper >/dev/null 2>&1
    [[ ! -e "$R$SETUP" && ! -e "$R$DATA" ]] || fail "purging should remove the data and setup.ini"
    pass "remove keeps the data and setup.ini, purge removes them"
}

make_base
mount_fresh_root
plant_earlier_layout
install_package
check_places
check_moved_layout
in_root useradd -m -G yingce-helper tester
in_root useradd -m outsider

DEMO="$R/tmp/demo"
DB_PREFIX=yingce_deb_test
mkdir -p "$DEMO"
# shellcheck source=../peers/demo_world.sh
source "$ROOT/tests/peers/demo_world.sh"
PROGRAM_DIR="$R$DATA"
PG_HOST="${YINGCE_PG_HOST:-$PG_HOST}"
PG_PORT="${YINGCE_PG_PORT:-$PG_PORT}"
program_path() { printf '%s' "${1#"$R"}"; }   # the program sees the root's paths
if ! pg_isready -q -h "$PG_HOST" -p "$PG_PORT" -t 1 2>/dev/null; then
    "$ROOT/tests/peers/postgres.sh" start >/dev/null 2>&1
fi
create_databases >/dev/null
make_pictures >/dev/null
start_ftp_server >/dev/null
start_netdisk >/dev/null
write_configuration >/dev/null
place_configuration
chmod -R a+rX "$DEMO"

check_member_refused
run_service
check_results
remove_and_purge
echo "package test passed"
