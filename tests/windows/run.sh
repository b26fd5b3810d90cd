#!/usr/bin/env bash
# The Windows program, proven under Wine: cross-builds it with the cached Windows toolchain
# (scripts/win-toolchain), signs it with a test certificate made here, makes the installer,
# and then, in a fresh Wine prefix on a virtual display (Xvfb):
#   - the core unit tests built for Windows pass;
#   - the installer installs silently into the account's own folder, with its Start-menu entry;
#     the executable, the installer and the uninstaller carry valid signatures of the test
#     certificate, and the executable its version resource;
#   - the installed program starts, the database dialog connects through Wine's ODBC (which
#     hands the calls to the host's unixODBC and its "PostgreSQL Unicode" driver) with the saved
#     login and closes by itself, and the service backs the demo rows up to the FTP server and
#     to the netdisk and drive stand-ins; a screenshot of the main window is saved;
#   - config.ini holds the secrets the program learned in DPAPI form; the logs are UTF-16 with
#     the Chinese names intact; the program ends within its bound when the session ends;
#   - switched to restore, it brings every file back byte for byte;
#   - the uninstaller keeps the user's files unless asked to remove them.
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
        -DYINGCE_SIGN_PKCS12="$SIGN_P12" >"$WORK/configure.log" 2>&1 || { tail -n 40 "$WORK/configure.log"; exit 1; }
    cmake --build "$BUILD" -j"$(nproc)" >"$WORK/build.log" 2>&1 || { grep -E 'error|FAILED' "$WORK/build.log" | head -n 40; exit 1; }
    cmake --build "$BUILD" --target installer >"$WORK/installer.log" 2>&1 || { tail -n 40 "$WORK/installer.log"; exit 1; }
    INSTALLER="$(ls "$BUILD"/YingceHelper-*-setup.exe)"
    echo "built in $((SECONDS - started)) s; installer $(basename "$INSTALLER"): $(stat -c %s "$INSTALLER") bytes"
}

signed_by_test_root() { osslsigncode verify -CAfile "$ROOT_PEM" -in "$1" >/dev/null 2>&1; }

check_build() {
    check "the executable is signed by the test certificate" signed_by_test_root "$BUILD/deploy/YingceHelper.exe"
    check "the installer is signed by the test certificate" signed_by_test_root "$INSTALLER"
    check "version resource 1.5 / 1.5.2026.61501, build 2026061501" /usr/bin/python3 "$HERE/version_resource.py" \
        "$BUILD/deploy/YingceHelper.exe" 1.5 1.5.2026.61501 "1.5 Build2026061501"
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
    WIN_HOME="$WINEPREFIX/drive_c/users/$(id -un)"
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
            failed=$((failed + 1))
            echo "-- $(basename "$test") failed:"
            grep -E '^\[  FAILED  \]|Failure|error' "$WORK/$(basename "$test").log" | head -n 20
        fi
    done
    [[ $ran -gt 0 && $failed -eq 0 ]] && pass "$ran unit test programs passed under Wine" ||
        fail "$failed of $ran unit test programs failed under Wine (logs in $WORK)"
}

install_program() {
    echo "== Installing silently"
    LC_ALL=C.UTF-8 timeout 300 "$WINE" "$INSTALLER" /S
    INSTALL_DIR="$WIN_HOME/AppData/Local/Programs/$TITLE"
    check "installed into the account's own folder" test -f "$INSTALL_DIR/YingceHelper.exe"
    check "Start-menu entry" test -f "$WIN_HOME/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$TITLE/$TITLE.lnk"
    check "the uninstaller is signed by the test certificate" signed_by_test_root "$INSTALL_DIR/uninstall.exe"
    local plugin
    for plugin in platforms/qwindows.dll sqldrivers/qsqlodbc.dll sqldrivers/qsqlite.dll srvdbcfg.db; do
        [[ -f "$INSTALL_DIR/$plugin" ]] || fail "not installed: $plugin"
    done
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
    /usr/bin/python3 "$HERE/check_program_files.py" "$INSTALL_DIR" &&
        pass "config.ini secrets in DPAPI form, logs UTF-16 with the Chinese names" || fail "config.ini or logs"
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

uninstall_keeps_user_files() {
    echo "== Uninstalling"
    LC_ALL=C.UTF-8 timeout 120 "$WINE" "$INSTALL_DIR/uninstall.exe" /S
    local i
    for i in $(seq 1 60); do [[ ! -e "$INSTALL_DIR/YingceHelper.exe" ]] && break; sleep 0.5; done
    "$WINESERVER" -w >/dev/null 2>&1 || true
    local kept=1 f
    for f in config.ini setup.ini srvdbcfg.db BakLog RestoreLog; do [[ -e "$INSTALL_DIR/$f" ]] || kept=0; done
    [[ $kept -eq 1 && ! -e "$INSTALL_DIR/YingceHelper.exe" && ! -e "$INSTALL_DIR/platforms" ]] &&
        pass "the uninstaller removed the program and kept config.ini, setup.ini, srvdbcfg.db and the logs" ||
        fail "uninstall: $(ls "$INSTALL_DIR" 2>/dev/null | tr '\n' ' ')"
    LC_ALL=C.UTF-8 timeout 300 "$WINE" "$INSTALLER" /S
    [[ "$(sqlite3 "$INSTALL_DIR/srvdbcfg.db" 'select count(*) from DBConfig')" == 1 ]] &&
        pass "installing again keeps the saved login in srvdbcfg.db" || fail "installing again replaced srvdbcfg.db"
    LC_ALL=C.UTF-8 timeout 120 "$WINE" "$INSTALL_DIR/uninstall.exe" /S /PURGE
    for i in $(seq 1 60); do [[ ! -e "$INSTALL_DIR" ]] && break; sleep 0.5; done
    "$WINESERVER" -w >/dev/null 2>&1 || true
    [[ ! -e "$INSTALL_DIR" ]] && pass "asked to (/PURGE), the uninstaller removed the user's files too" ||
        fail "after /PURGE: $(ls "$INSTALL_DIR" 2>/dev/null | tr '\n' ' ')"
}

main() {
    mkdir -p "$WORK" "$BUILD/screenshots"
    rm -rf "$DEMO"
    make_test_certificate
    build
    check_build
    start_display
    start_wine
    run_unit_tests
    install_program

    PROGRAM_DIR="$INSTALL_DIR"
    DB_PREFIX=yingce_win_test
    NETDISK_HOST=localhost
    # shellcheck source=../peers/demo_world.sh
    source "$ROOT/tests/peers/demo_world.sh"
    program_path() { printf 'Z:%s' "${1//\//\\}"; }
    "$ROOT/tests/peers/postgres.sh" start >/dev/null 2>&1
    create_databases >/dev/null
    make_pictures >/dev/null
    start_ftp_server >/dev/null
    start_netdisk >/dev/null
    write_configuration >/dev/null

    echo "== Backup under Wine"
    run_program_until_done snd_state
    sleep 2  # the last entry reaches the list
    check_backup
    end_session_within_bound

    echo "== Restore under Wine"
    set_direction restore
    run_program_until_done rcv_state
    end_session_within_bound
    check_restore

    uninstall_keeps_user_files
    echo "Windows proof: $FAILURES failure(s)"
    [[ $FAILURES -eq 0 ]]
}

main "$@"
