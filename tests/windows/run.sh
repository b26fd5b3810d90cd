#!/usr/bin/env bash
# The Windows program, proven under Wine: cross-builds it with the cached Windows toolchain
# (scripts/win-toolchain), signs it with a test certificate made here, makes the installer,
# and then, in a fresh Wine prefix on a virtual display (Xvfb):
#   - the core unit tests built for Windows pass;
#   - the installer refuses a Windows older than 10 1809 and installs nothing there;
#   - it installs silently for the machine (Wine runs it elevated): the program in Program Files
#     with its Start-menu entry and the pointers program-folder and setup-folder, setup.ini, data\
#     and run\ in ProgramData, the service YingceHelper registered, the window's autostart in the
#     machine's Run key; an earlier per-user installation's settings, data and logs are moved in
#     and that installation removed; the executable, the installer and the uninstaller carry
#     valid signatures of the test certificate and the release's version resource;
#   - the installed program starts, the database dialog connects through Wine's ODBC (which
#     hands the calls to the host's unixODBC and its "PostgreSQL Unicode" driver) with the saved
#     login and closes by itself, and the service backs the demo rows up to the FTP server and
#     to the netdisk and drive stand-ins; a screenshot of the main window is saved;
#   - while the service runs, the program's window started beside it attaches over the named
#     pipe and shows the entries (pictured), and --status exits 0; after net stop, 2;
#   - config.ini holds the secrets the program learned in DPAPI form; the logs are UTF-16 with
#     the Chinese names intact; the program ends within its bound when the session ends;
#   - the next build of the release installed over it keeps the settings, the data and the logs;
#   - switched to restore, it brings every file back byte for byte;
#   - the uninstaller removes the program, the service and the Run value and keeps settings and
#     data unless asked (/PURGE) to remove them too.
# Without the toolchain it says "skipped: no Windows toolchain" and succeeds, unless
# YINGCE_REQUIRE_WINDOWS_PROOF=1 (CI with a ready toolchain archive), where it fails.
#
#   tests/windows/run.sh [build-folder]      (default: build-win beside the sources)
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
BUILD="$(realpath -m "${1:-$ROOT/build-win}")"
TOOLCHAIN="${YINGCE_WIN_TOOLCHAIN:-/opt/yingce-win-toolchain}"
WAIT_SECONDS=300
EXIT_BOUND_SECONDS=20   # the program's own bound is 15 s
TITLE="澄枫映册助手1.5"
PLACE_NAME="澄枫映册助手"
RELEASE="$(sed -n 's/.*kUpdateReleaseNumber = \([0-9]*\).*/\1/p' "$ROOT/src/update/UpdateCheck.h")"
RUN_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
# The build of the release installed first; the upgrade installs the next one over it.
PREVIOUS_SERIAL=1
SERIAL=2

if [[ ! -f "$TOOLCHAIN/stamps/all" ]]; then
    if [[ "${YINGCE_REQUIRE_WINDOWS_PROOF:-0}" == 1 ]]; then
        echo "FAIL: the Windows proof cannot run: no Windows toolchain in $TOOLCHAIN" >&2
        exit 1
    fi
    echo "skipped: no Windows toolchain (make it with scripts/win-toolchain; looked in $TOOLCHAIN)"
    exit 0
fi

WINE="$(command -v wine64 || echo /usr/lib/wine/wine64)"
WINESERVER="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
WORK="$BUILD/wine-proof"
DEMO="$WORK/demo"
FAILURES=0
PIDS=()

fail() { echo "FAIL: $*" >&2; FAILURES=$((FAILURES + 1)); }
pass() { echo "ok: $*"; }
check() { local what=$1; shift; if "$@"; then pass "$what"; else fail "$what"; fi; }

cleanup() {
    set +e
    "$WINESERVER" -k >/dev/null 2>&1
    local i
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[i]}" 2>/dev/null; wait "${PIDS[i]}" 2>/dev/null; done
    demo_world_stop 2>/dev/null
}
trap cleanup EXIT

# A test root and a code-signing certificate under it, as the PKCS#12 file the build signs with.
make_test_certificate() {
    local c="$WORK/cert"
    mkdir -p "$c"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Yingce Test Root" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
        -keyout "$c/root.key" -out "$c/root.pem" 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -subj "/CN=Yingce Test Signer" \
        -keyout "$c/signer.key" -out "$c/signer.csr" 2>/dev/null
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >"$c/signer.ext"
    openssl x509 -req -days 2 -in "$c/signer.csr" -CA "$c/root.pem" -CAkey "$c/root.key" -CAcreateserial \
        -extfile "$c/signer.ext" -out "$c/signer.pem" 2>/dev/null
    openssl pkcs12 -export -inkey "$c/signer.key" -in "$c/signer.pem" -certfile "$c/root.pem" \
        -passout pass:test-pass -out "$c/signer.p12"
    export YINGCE_SIGN_PASSWORD=test-pass
    SIGN_P12="$c/signer.p12"
    ROOT_PEM="$c/root.pem"
}

build() {
    echo "== Building the Windows program, its unit tests and the installer in $BUILD"
    local started=$SECONDS
    # The compiler cache where this machine has one (scripts/win-toolchain installs it); paths
    # relative to the sources in its keys, so a clone elsewhere reuses what was compiled before.
    local launcher=()
    if command -v ccache >/dev/null 2>&1; then
        export CCACHE_BASEDIR="$ROOT"
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    else
        echo "(no ccache on this machine: building without the compiler cache)"
    fi
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/windows-mingw.cmake" "${launcher[@]}" \
        -DYINGCE_SIGN_PKCS12="$SIGN_P12" -DYINGCE_BUILD_SERIAL=$PREVIOUS_SERIAL >"$WORK/configure.log" 2>&1 ||
        { tail -n 40 "$WORK/configure.log"; exit 1; }
    cmake --build "$BUILD" -j"$(nproc)" >"$WORK/build.log" 2>&1 || { grep -E 'error|FAILED' "$WORK/build.log" | head -n 40; exit 1; }
    cmake --build "$BUILD" --target installer >"$WORK/installer.log" 2>&1 || { tail -n 40 "$WORK/installer.log"; exit 1; }
    PREVIOUS_INSTALLER="$WORK/previous-setup.exe"
    cp "$(ls "$BUILD"/YingceHelper-*-setup.exe)" "$PREVIOUS_INSTALLER"
    # The next build of the same release: only the version resource and the installer change.
    cmake -DYINGCE_BUILD_SERIAL=$SERIAL "$BUILD" >>"$WORK/configure.log" 2>&1 || { tail -n 40 "$WORK/configure.log"; exit 1; }
    cmake --build "$BUILD" --target installer >>"$WORK/installer.log" 2>&1 || { tail -n 40 "$WORK/installer.log"; exit 1; }
    INSTALLER="$(ls "$BUILD"/YingceHelper-*-setup.exe)"
    echo "built in $((SECONDS - started)) s; installer $(basename "$INSTALLER"): $(stat -c %s "$INSTALLER") bytes"
}

signed_by_test_root() { osslsigncode verify -CAfile "$ROOT_PEM" -in "$1" >/dev/null 2>&1; }

check_build() {
    check "the executable is signed by the test certificate" signed_by_test_root "$BUILD/deploy/YingceHelper.exe"
    check "the installer is signed by the test certificate" signed_by_test_root "$INSTALLER"
    check "version resource 1.5 / 1.5.$RELEASE.$SERIAL, build 2026061501" /usr/bin/python3 "$HERE/version_resource.py" \
        "$BUILD/deploy/YingceHelper.exe" 1.5 "1.5.$RELEASE.$SERIAL" "1.5 Build2026061501"
    check "the installer's version 1.5.$RELEASE.$SERIAL" /usr/bin/python3 "$HERE/version_resource.py" \
        "$INSTALLER" 1.5 "1.5.$RELEASE.$SERIAL" "1.5 Build2026061501" "$TITLE"
}

start_display() {
    local display=99
    while [[ -e "/tmp/.X11-unix/X$display" || -e "/tmp/.X$display-lock" ]]; do display=$((display + 1)); done
    Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    PIDS+=($!)
    local i
    for i in $(seq 1 50); do [[ -e "/tmp/.X11-unix/X$display" ]] && break; sleep 0.2; done
    export DISPLAY=":$display"
}

start_wine() {
    export WINEPREFIX="$WORK/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    rm -rf "$WINEPREFIX"
    timeout 300 "$WINE" wineboot --init >/dev/null 2>&1 || { echo "Wine could not start a prefix" >&2; exit 1; }
    # A crash ends the program with its backtrace in the program's log instead of a dialog
    # that would wait on the virtual display for nobody.
    "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    # A new prefix says Windows 7; the installer asks for 10 1809 or newer.
    "$WINE" winecfg /v win10 >/dev/null 2>&1
    WIN_HOME="$WINEPREFIX/drive_c/users/$(id -un)"
    # Wine ends its services with the last program of the session: the service of the proof
    # runs with no window, so the session stays until the proof ends it.
    # (A server that still runs for the commands above cannot be told so: it ends first.)
    if has_service_role; then "$WINESERVER" -w && "$WINESERVER" -p; fi
}

# The host path as the Windows program names it (Wine's Z: is /).
program_path() { printf 'Z:%s' "${1//\//\\}"; }

run_unit_tests() {
    echo "== The core unit tests built for Windows, under Wine"
    local qt="$TOOLCHAIN/qt" runtime
    runtime="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
    local path_list
    path_list="$(program_path "$qt/bin");$(program_path "$TOOLCHAIN/mingw/bin");$(program_path "$runtime")"
    path_list="$path_list;$(program_path "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")"
    local test failed=0 ran=0
    for test in "$BUILD"/tests/*_test.exe; do
        ran=$((ran + 1))
        if WINEPATH="$path_list" QT_PLUGIN_PATH="$(program_path "$qt/plugins")" LC_ALL=C.UTF-8 \
            timeout 300 "$WINE" "$test" --gtest_brief=1 >"$WORK/$(basename "$test").log" 2>&1; then
            :
        else
            local code=$?
            failed=$((failed + 1))
            echo "-- $(basename "$test") failed (exit code $code):"
            grep -aE '^\[  FAILED  \]|Failure|error' "$WORK/$(basename "$test").log" | head -n 20 || true
        fi
    done
    [[ $ran -gt 0 && $failed -eq 0 ]] && pass "$ran unit test programs passed under Wine" ||
        fail "$failed of $ran unit test programs failed under Wine (logs in $WORK)"
}

wine_quiet() { LC_ALL=C.UTF-8 "$WINE" "$@" >/dev/null 2>&1; }
# A value's data, read from the key's export (reg query prints names in the console's code page).
registry_value() {
    local file="$WORK/registry-value.reg"
    rm -f "$file"
    wine_quiet reg export "$1" "$(program_path "$file")" /y || return 0
    /usr/bin/python3 - "$file" "$2" <<'PY'
import re, sys
text = open(sys.argv[1], "rb").read().decode("utf-16")
for name, data in re.findall(r'^"((?:[^"\\]|\\.)*)"="((?:[^"\\]|\\.)*)"\r?$', text, re.M):
    if name.replace('\\\\', '\\') == sys.argv[2]:
        print(re.sub(r'\\(.)', r'\1', data))
PY
}
service_installed() { wine_quiet sc query YingceHelper; }
# The manager answers no query while a start it was asked for is pending (at most 30 s).
wait_for_service_installed() {
    local _
    for _ in $(seq 1 45); do service_installed && return 0; sleep 1; done
    return 1
}
service_state() { LC_ALL=C.UTF-8 "$WINE" sc query YingceHelper 2>/dev/null | tr -d '\r' | awk '/STATE/ {print $4}'; }
first_line() { head -n 1 "$1" 2>/dev/null | tr -d '\r'; }

# Wine starts the machine's Run entries at every start of its session, and the proof starts the
# window itself: the entry the installer wrote (checked first) is set aside, and put back for the
# uninstaller to remove.
RUN_ENTRY="\"C:\\Program Files\\$PLACE_NAME\\YingceHelper.exe\" -KivSrv 5000"
set_autostart_aside() { wine_quiet reg delete "$RUN_KEY" /v "$TITLE" /f; }
put_autostart_back() { wine_quiet reg add "$RUN_KEY" /v "$TITLE" /d "$RUN_ENTRY" /f; }

# This build's program has the service role where its sources have it; the installer registers
# and starts the service either way.
has_service_role() { [[ -f "$ROOT/src/app/ServiceRole.cpp" ]]; }

# Without the service role the program started as the service would be the window: it is set
# to start on demand only and every process of the session is ended, so the window runs alone.
without_service_role_keep_service_still() {
    has_service_role && return 0
    wine_quiet reg add 'HKLM\SYSTEM\CurrentControlSet\Services\YingceHelper' /v Start /t REG_DWORD /d 3 /f
    "$WINESERVER" -k >/dev/null 2>&1 || true
    "$WINESERVER" -w >/dev/null 2>&1 || true
}

too_old_windows_refused() {
    echo "== A Windows older than 10 1809 refused"
    local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion' saved code=0
    saved="$(registry_value "$key" CurrentBuildNumber)"
    wine_quiet reg add "$key" /v CurrentBuildNumber /d 9600 /f
    LC_ALL=C.UTF-8 timeout 300 "$WINE" "$INSTALLER" /S || code=$?
    wine_quiet reg add "$key" /v CurrentBuildNumber /d "$saved" /f
    [[ $code -ne 0 && ! -e "$PROGRAM_FILES/YingceHelper.exe" ]] &&
        pass "on build 9600 the installer stops (exit code $code) and installs nothing" ||
        fail "on build 9600: exit code $code, $(ls "$PROGRAM_FILES" 2>/dev/null | wc -l) files installed"
    [[ "$saved" -ge 17763 ]] || fail "Wine's own build number $saved is below 17763"
}

# An installation of the earlier per-user layout, with its own settings, login and log.
make_earlier_installation() {
    OLD_DIR="$WIN_HOME/AppData/Local/Programs/$TITLE"
    mkdir -p "$OLD_DIR/ErrorLog"
    cp "$BUILD/deploy/YingceHelper.exe" "$OLD_DIR/"
    printf 'earlier config.ini\r\n' >"$OLD_DIR/config.ini"
    printf 'earlier setup.ini\r\n' >"$OLD_DIR/setup.ini"
    printf 'earlier log\r\n' >"$OLD_DIR/ErrorLog/2026-06-01.txt"
    cp "$BUILD/deploy/srvdbcfg.db" "$OLD_DIR/srvdbcfg.db"
    sqlite3 "$OLD_DIR/srvdbcfg.db" "insert into DBConfig (Srv, DB, \"User\", PWD) values ('earlier', 'db', 'user', 'pw')"
    wine_quiet reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\YingceHelper1.5' /v DisplayName /d "$TITLE" /f
    wine_quiet reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v "$TITLE" /d "C:\\users\\old\\$TITLE\\YingceHelper.exe" /f
}

earlier_installation_moved() {
    [[ "$(first_line "$DATA_DIR/config.ini")" == "earlier config.ini" &&
        "$(first_line "$SETUP_DIR/setup.ini")" == "earlier setup.ini" &&
        "$(first_line "$DATA_DIR/ErrorLog/2026-06-01.txt")" == "earlier log" &&
        "$(sqlite3 "$DATA_DIR/srvdbcfg.db" 'select Srv from DBConfig')" == earlier ]] &&
        pass "the earlier installation's config.ini, setup.ini, srvdbcfg.db and logs moved into ProgramData" ||
        fail "the earlier installation's files were not moved: $(ls -R "$SETUP_DIR" 2>/dev/null | tr '\n' ' ')"
    [[ ! -e "$OLD_DIR" ]] && ! wine_quiet reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\YingceHelper1.5' &&
        [[ -z "$(registry_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' "$TITLE")" ]] &&
        pass "the earlier installation, its uninstall key and its own Run value are gone" ||
        fail "the earlier installation is still there: $(ls "$OLD_DIR" 2>/dev/null | tr '\n' ' ')"
}

install_program() {
    local installer=$1
    echo "== Installing $(basename "$installer") silently, for the machine"
    LC_ALL=C.UTF-8 timeout 300 "$WINE" "$installer" /S || fail "the installer ended with exit code $?"
    INSTALL_DIR="$PROGRAM_FILES"
    check "installed into Program Files" test -f "$INSTALL_DIR/YingceHelper.exe"
    check "Start-menu entry for all users" test -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$TITLE/$TITLE.lnk"
    check "the uninstaller is signed by the test certificate" signed_by_test_root "$INSTALL_DIR/uninstall.exe"
    local plugin
    for plugin in platforms/qwindows.dll sqldrivers/qsqlodbc.dll sqldrivers/qsqlite.dll; do
        [[ -f "$INSTALL_DIR/$plugin" ]] || fail "not installed: $plugin"
    done
    [[ "$(first_line "$INSTALL_DIR/program-folder")" == "C:\\ProgramData\\$PLACE_NAME\\data" &&
        "$(first_line "$INSTALL_DIR/setup-folder")" == "C:\\ProgramData\\$PLACE_NAME" ]] &&
        pass "the pointers name the data folder and the settings' folder in ProgramData" ||
        fail "pointers: '$(first_line "$INSTALL_DIR/program-folder")' '$(first_line "$INSTALL_DIR/setup-folder")'"
    [[ -f "$SETUP_DIR/setup.ini" && -f "$DATA_DIR/srvdbcfg.db" && -d "$SETUP_DIR/run" ]] &&
        pass "setup.ini, data\\srvdbcfg.db and run\\ in ProgramData" || fail "ProgramData: $(ls -R "$SETUP_DIR" 2>/dev/null | tr '\n' ' ')"
    check "the service YingceHelper is installed (sc query)" wait_for_service_installed
    [[ "$(registry_value "$RUN_KEY" "$TITLE")" == "$RUN_ENTRY" ]] &&
        pass "the window starts at every logon from Program Files (HKLM Run)" ||
        fail "Run value: '$(registry_value "$RUN_KEY" "$TITLE")'"
    set_autostart_aside
    if has_service_role; then
        [[ "$(service_state)" == RUNNING ]] && pass "the installer started the service" || fail "service state: $(service_state)"
    fi
    without_service_role_keep_service_still
}

# The setup.ini the demo wrote goes where this build's program reads it: the settings' folder
# the setup-folder pointer names, where the program follows that pointer.
place_setup_ini() {
    if grep -q SetupFolderFor "$ROOT/src/app/ProgramFolder.h"; then
        mv "$DATA_DIR/setup.ini" "$SETUP_DIR/setup.ini"
    fi
}

# Starts the installed program and waits until no row has the state column at 0.
run_program_until_done() {
    local column=$1 started=$SECONDS
    (cd "$INSTALL_DIR" && LC_ALL=C.UTF-8 exec "$WINE" "$INSTALL_DIR/YingceHelper.exe") >"$WORK/program-$column.log" 2>&1 &
    PROGRAM=$!
    while [[ "$(pending_rows "$column")" -ne 0 && $((SECONDS - started)) -lt $WAIT_SECONDS ]]; do
        kill -0 "$PROGRAM" 2>/dev/null || break
        sleep 2
    done
    if [[ "$(pending_rows "$column")" -eq 0 ]]; then
        pass "every row done ($column) in $((SECONDS - started)) s"
    else
        fail "rows still pending ($column) after $((SECONDS - started)) s"
        report || true
        tr -d '\000' <"$WORK/program-$column.log" | tail -n 60
    fi
}

# Ends the Windows session: the program gets the end-session messages and runs its exit.
end_session_within_bound() {
    local asked=$SECONDS
    timeout 60 "$WINE" wineboot --end-session >/dev/null 2>&1 &
    local waited=0
    while kill -0 "$PROGRAM" 2>/dev/null && [[ $waited -lt $((EXIT_BOUND_SECONDS * 5)) ]]; do
        sleep 0.2
        waited=$((waited + 1))
    done
    if kill -0 "$PROGRAM" 2>/dev/null; then
        fail "the program did not end within $EXIT_BOUND_SECONDS s of the session's end"
        "$WINESERVER" -k >/dev/null 2>&1 || true
    else
        pass "the program ended $((SECONDS - asked)) s after the session's end"
    fi
    wait "$PROGRAM" 2>/dev/null || true
    "$WINESERVER" -w >/dev/null 2>&1 || true
}

check_backup() {
    /usr/bin/python3 "$HERE/check_stores.py" --pictures "$PICTURES" --ftp "$FTP_ROOT/yingce_backup" \
        --baidu-json "$(netdisk_control GET baidu/files)" --dingtalk-json "$(netdisk_control GET dingtalk/files)" &&
        pass "FTP server, netdisk and drive hold every picture, identical" || fail "the stores' copies differ"
    local marker=enc:v1: scope="the user's"
    if has_service_role; then marker=enc:svc1: scope="the machine's (the service)"; fi
    /usr/bin/python3 "$HERE/check_program_files.py" "$DATA_DIR" "$marker" &&
        pass "config.ini secrets in DPAPI form of $scope scope, logs UTF-16 with the Chinese names" || fail "config.ini or logs"
    import -display "$DISPLAY" -window root "$BUILD/screenshots/windows-main-window.png" 2>/dev/null &&
        pass "screenshot $BUILD/screenshots/windows-main-window.png" || fail "no screenshot"
}

check_restore() {
    local name bad=0
    for name in $(cd "$PICTURES" && ls); do
        cmp -s "$PICTURES/$name" "$RESTORE/$name" || { echo "restored copy differs or is missing: $name" >&2; bad=1; }
    done
    [[ $bad -eq 0 ]] && pass "restore brought every file back byte for byte" || fail "restore"
}

# The service, with no window open, backs up (or restores) every row: started anew so it reads
# the demo's configuration.
run_service_until_done() {
    local column=$1 started=$SECONDS
    wine_quiet net stop YingceHelper
    for _ in $(seq 1 50); do [[ "$(service_state)" == STOPPED ]] && break; sleep 0.2; done
    wine_quiet net start YingceHelper || fail "net start YingceHelper"
    while [[ "$(pending_rows "$column")" -ne 0 && $((SECONDS - started)) -lt $WAIT_SECONDS ]]; do sleep 2; done
    [[ "$(pending_rows "$column")" -eq 0 ]] && pass "the service with no window open did every row ($column) in $((SECONDS - started)) s" ||
        { fail "rows still pending ($column) after $((SECONDS - started)) s of the service"; report || true; }
}

# The program's window as it opens where the service is installed, started beside the installed
# program: attaches over the named pipe, waits for the entries and pictures itself (removed again:
# nothing of the test stays in Program Files).
window_attaches() {
    local tool="$INSTALL_DIR/attached_window_shot.exe" picture="$BUILD/screenshots/windows_attached_window.png" entries code=0
    cp "$BUILD/tests/attached_window_shot.exe" "$tool"
    entries="$(all_rows)"   # one entry for each row the service backed up
    rm -f "$picture"
    (cd "$INSTALL_DIR" && LC_ALL=C.UTF-8 timeout 120 "$WINE" "$tool" "$(program_path "$picture")" "$entries" 60) \
        >"$WORK/attached-window.log" 2>&1 || code=$?
    rm -f "$tool"
    if [[ $code -eq 0 && -f "$picture" ]]; then
        pass "the window attached to the service and showed the entries: $(tr -d '\r' <"$WORK/attached-window.log" | grep '^attached:')"
        pass "screenshot $picture"
    else
        fail "the window did not attach and show $entries entries (exit code $code)"
        tr -d '\000\r' <"$WORK/attached-window.log" | tail -n 20
    fi
}

status_exit_code() {
    local code=0
    LC_ALL=C.UTF-8 timeout 60 "$WINE" "$INSTALL_DIR/YingceHelper.exe" --status >"$WORK/status.txt" 2>&1 || code=$?
    echo "$code"
}

# --status says whether the service runs: 0 while it does, 2 once it was stopped.
status_follows_service() {
    local code
    code="$(status_exit_code)"
    [[ $code -eq 0 ]] && pass "--status while the service runs: $(first_line "$WORK/status.txt")" ||
        { fail "--status exited $code while the service runs"; tr -d '\r' <"$WORK/status.txt" | head -n 5; }
    wine_quiet net stop YingceHelper
    for _ in $(seq 1 50); do [[ "$(service_state)" == STOPPED ]] && break; sleep 0.2; done
    code="$(status_exit_code)"
    [[ $code -eq 2 ]] && pass "--status after net stop: $(first_line "$WORK/status.txt")" ||
        { fail "--status exited $code after net stop"; tr -d '\r' <"$WORK/status.txt" | head -n 5; }
    wine_quiet net start YingceHelper || fail "net start YingceHelper"
}

# The transfers of one direction: by the service where this build has its role, else by the window.
transfer() {
    local column=$1
    if has_service_role; then
        run_service_until_done "$column"
    else
        echo "skipped: the transfers by the service with no window open (this build's program has no --service); the window does them"
        run_program_until_done "$column"
        sleep 2  # the last entry reaches the list
        if [[ $column == snd_state ]]; then check_backup; fi
        end_session_within_bound
        return 0
    fi
    if [[ $column == snd_state ]]; then
        check_backup
        window_attaches
        status_follows_service
    fi
}

# What an upgrade must keep: every file of the data, the saved login, the store settings. (The
# program that runs again after it writes its logs and may store what it learned anew.)
data_summary() {
    # Part files are no data: a program that starts clears what ended programs left there.
    (cd "$DATA_DIR" && find . -type f -not -path './*_BlockList/*' | sort)
    sqlite3 "$DATA_DIR/srvdbcfg.db" 'select Srv, DB, "User" from DBConfig'
    config_text | tr -d '\r' | grep -E '^(M_flag0|Bak_path|Restore_path|F_host|F_port|F_username|D_clientid|D_userid)='
}

upgrade_keeps_data() {
    echo "== Upgrading to the next build of the release"
    local before after
    before="$(data_summary)"
    install_program "$INSTALLER"
    after="$(data_summary)"
    [[ -z "$(comm -23 <(sort <<<"$before") <(sort <<<"$after"))" ]] &&
        pass "the upgrade kept every file of the data, the saved login and the store settings" ||
        fail "the upgrade lost: $(comm -23 <(sort <<<"$before") <(sort <<<"$after") | tr '\n' ' ')"
    check "the upgrade replaced the program (1.5.$RELEASE.$SERIAL)" /usr/bin/python3 "$HERE/version_resource.py" \
        "$INSTALL_DIR/YingceHelper.exe" 1.5 "1.5.$RELEASE.$SERIAL" "1.5 Build2026061501"
    [[ "$(LC_ALL=C.UTF-8 "$WINE" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' 2>/dev/null |
        tr -d '\r' | grep -c 'YingceHelper')" -eq 1 ]] && pass "one uninstall entry" || fail "more than one uninstall entry"
}

uninstall() {
    LC_ALL=C.UTF-8 timeout 120 "$WINE" "$INSTALL_DIR/uninstall.exe" /S "$@"
    local i
    for i in $(seq 1 60); do [[ ! -e "$INSTALL_DIR/YingceHelper.exe" ]] && break; sleep 0.5; done
    # The uninstaller runs on as a copy of itself in the temporary folder (Un_A.exe, Au_.exe in
    # older releases) while the one started returns; a session kept for the service never ends
    # by itself, so the copy is what is waited for.
    if has_service_role; then
        for i in $(seq 1 240); do pgrep -f 'Un_A\.exe|Au_\.exe' >/dev/null || break; sleep 0.5; done
    else
        "$WINESERVER" -w >/dev/null 2>&1 || true
    fi
}

uninstall_keeps_data() {
    echo "== Uninstalling"
    put_autostart_back
    uninstall
    local kept=1 f
    for f in setup.ini data/config.ini data/srvdbcfg.db data/BakLog data/RestoreLog; do [[ -e "$SETUP_DIR/$f" ]] || kept=0; done
    [[ $kept -eq 1 ]] && pass "the uninstaller kept setup.ini, config.ini, srvdbcfg.db and the logs" ||
        fail "uninstall lost data: $(ls -R "$SETUP_DIR" 2>/dev/null | tr '\n' ' ')"
    [[ ! -e "$INSTALL_DIR/YingceHelper.exe" && ! -e "$INSTALL_DIR/platforms" && ! -e "$INSTALL_DIR/program-folder" &&
        ! -e "$INSTALL_DIR/setup-folder" ]] && pass "the uninstaller removed the program and its pointers" ||
        fail "left in Program Files: $(ls "$INSTALL_DIR" 2>/dev/null | tr '\n' ' ')"
    ! service_installed && pass "the uninstaller removed the service" || fail "the service is still installed"
    [[ -z "$(registry_value "$RUN_KEY" "$TITLE")" ]] && pass "the uninstaller removed the Run value" || fail "the Run value is left"
    ! wine_quiet reg query 'HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\YingceHelper' &&
        pass "the uninstaller removed the event source" || fail "the event source is left"
    LC_ALL=C.UTF-8 timeout 300 "$WINE" "$INSTALLER" /S
    set_autostart_aside
    without_service_role_keep_service_still
    [[ "$(sqlite3 "$DATA_DIR/srvdbcfg.db" 'select count(*) from DBConfig')" == 1 ]] &&
        pass "installing again keeps the saved login in srvdbcfg.db" || fail "installing again replaced srvdbcfg.db"
    uninstall /PURGE
    [[ ! -e "$SETUP_DIR" && ! -e "$INSTALL_DIR" ]] && pass "asked to (/PURGE), the uninstaller removed settings and data too" ||
        fail "after /PURGE: $(ls -R "$SETUP_DIR" "$INSTALL_DIR" 2>/dev/null | tr '\n' ' ')"
}

main() {
    mkdir -p "$WORK" "$BUILD/screenshots"
    rm -rf "$DEMO"
    make_test_certificate
    build
    check_build
    start_display
    start_wine
    PROGRAM_FILES="$WINEPREFIX/drive_c/Program Files/$PLACE_NAME"
    SETUP_DIR="$WINEPREFIX/drive_c/ProgramData/$PLACE_NAME"
    DATA_DIR="$SETUP_DIR/data"
    run_unit_tests
    too_old_windows_refused
    make_earlier_installation
    install_program "$PREVIOUS_INSTALLER"
    earlier_installation_moved

    PROGRAM_DIR="$DATA_DIR"
    DB_PREFIX=yingce_win_test
    NETDISK_HOST=localhost
    # shellcheck source=../peers/demo_world.sh
    source "$ROOT/tests/peers/demo_world.sh"
    program_path() { printf 'Z:%s' "${1//\//\\}"; }
    # The server the environment names (as for ctest) where one answers there, else the test cluster.
    if [[ -n "${YINGCE_PG_PORT:-}" ]] && pg_isready -q -h "${YINGCE_PG_HOST:-127.0.0.1}" -p "$YINGCE_PG_PORT"; then
        PG_HOST="${YINGCE_PG_HOST:-127.0.0.1}" PG_PORT="$YINGCE_PG_PORT"
    else
        "$ROOT/tests/peers/postgres.sh" start >/dev/null 2>&1
    fi
    create_databases >/dev/null
    make_pictures >/dev/null
    start_ftp_server >/dev/null
    start_netdisk >/dev/null
    write_configuration >/dev/null
    place_setup_ini

    echo "== Backup under Wine"
    transfer snd_state

    upgrade_keeps_data

    echo "== Restore under Wine"
    set_direction restore
    transfer rcv_state
    check_restore

    uninstall_keeps_data
    echo "Windows proof: $FAILURES failure(s)"
    [[ $FAILURES -eq 0 ]]
}

main "$@"
