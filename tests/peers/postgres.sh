#!/usr/bin/env bash
# PostgreSQL 15 on 127.0.0.1 for the database tests.
#
#   tests/peers/postgres.sh start   make sure cluster 15/main exists, start it, wait until it
#                                   answers, create the login role the tests use
#   tests/peers/postgres.sh stop    stop the cluster
#
# As root (or with password-less sudo, or as the postgres user) the system cluster 15/main is
# used. Without any of these a private cluster is created under $YINGCE_PG_DIR (default
# ~/.cache/yingce-pg) and run by the calling user on the same port.
#
# The role (yingce_test / yingce_pw, LOGIN CREATEDB CREATEROLE: tests make their own databases
# and a role with an awkward password) holds fixed test values; nothing else is printed or
# exported.
set -euo pipefail

PG_VERSION=15
PG_CLUSTER=main
PG_HOST=127.0.0.1
PG_PORT="${YINGCE_PG_PORT:-5432}"
TEST_ROLE=yingce_test
TEST_PASSWORD=yingce_pw
PG_BIN="/usr/lib/postgresql/${PG_VERSION}/bin"
PRIVATE_DIR="${YINGCE_PG_DIR:-${HOME:-/tmp}/.cache/yingce-pg}"

die() {
    echo "postgres.sh: $*" >&2
    exit 1
}

# How we act as the cluster owner: "root", "sudo", "postgres" or "private".
mode() {
    if [[ $(id -u) -eq 0 ]]; then
        echo root
    elif [[ $(id -un) == postgres ]]; then
        echo postgres
    elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
        echo sudo
    else
        echo private
    fi
}

as_postgres() {
    case "$(mode)" in
        root) runuser -u postgres -- "$@" ;;
        sudo) sudo -n -u postgres -- "$@" ;;
        *) "$@" ;;
    esac
}

as_admin() {
    case "$(mode)" in
        sudo) sudo -n -- "$@" ;;
        *) "$@" ;;
    esac
}

wait_ready() {
    local _
    for _ in $(seq 1 60); do
        if "$PG_BIN/pg_isready" -q -h "$PG_HOST" -p "$PG_PORT" -t 1; then
            return 0
        fi
        sleep 0.5
    done
    die "PostgreSQL did not answer on $PG_HOST:$PG_PORT within 30 s"
}

start_system_cluster() {
    if ! pg_lsclusters -h | awk '{print $1"/"$2}' | grep -qx "${PG_VERSION}/${PG_CLUSTER}"; then
        as_admin pg_createcluster --port "$PG_PORT" "$PG_VERSION" "$PG_CLUSTER" >/dev/null
    fi
    if ! pg_lsclusters -h | awk -v c="${PG_VERSION} ${PG_CLUSTER}" '$1" "$2==c {print $4}' | grep -qx online; then
        as_admin pg_ctlcluster "$PG_VERSION" "$PG_CLUSTER" start
    fi
}

start_private_cluster() {
    [[ -x "$PG_BIN/initdb" ]] || die "PostgreSQL $PG_VERSION is not installed ($PG_BIN/initdb missing)"
    if [[ ! -f "$PRIVATE_DIR/PG_VERSION" ]]; then
        mkdir -p "$PRIVATE_DIR"
        "$PG_BIN/initdb" -D "$PRIVATE_DIR" --auth-local=trust --auth-host=scram-sha-256 -E UTF8 >/dev/null
    fi
    if ! "$PG_BIN/pg_ctl" -D "$PRIVATE_DIR" status >/dev/null 2>&1; then
        "$PG_BIN/pg_ctl" -D "$PRIVATE_DIR" -l "$PRIVATE_DIR/server.log" -w \
            -o "-c listen_addresses=$PG_HOST -p $PG_PORT -k $PRIVATE_DIR" start >/dev/null
    fi
}

# Idempotent: the role is created once and its password and rights are set on every start.
create_role() {
    local psql=("$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -d postgres)
    if [[ "$(mode)" == private ]]; then
        psql+=(-h "$PRIVATE_DIR" -p "$PG_PORT")
    else
        psql+=(-p "$PG_PORT")
    fi
    as_postgres "${psql[@]}" <<SQL
DO \$\$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '${TEST_ROLE}') THEN
        CREATE ROLE ${TEST_ROLE} LOGIN CREATEDB CREATEROLE PASSWORD '${TEST_PASSWORD}';
    ELSE
        ALTER ROLE ${TEST_ROLE} LOGIN CREATEDB CREATEROLE PASSWORD '${TEST_PASSWORD}';
    END IF;
END
\$\$;
-- Dropping a test database "with (force)" may have to end an autovacuum worker.
GRANT pg_signal_backend TO ${TEST_ROLE};
SQL
}

start() {
    if [[ "$(mode)" == private ]]; then
        start_private_cluster
    else
        start_system_cluster
    fi
    wait_ready
    create_role
    echo "PostgreSQL $PG_VERSION ready on $PG_HOST:$PG_PORT (role $TEST_ROLE)"
}

stop() {
    if [[ "$(mode)" == private ]]; then
        if [[ -f "$PRIVATE_DIR/PG_VERSION" ]]; then
            "$PG_BIN/pg_ctl" -D "$PRIVATE_DIR" -m fast -w stop >/dev/null 2>&1 || true
        fi
    else
        as_admin pg_ctlcluster "$PG_VERSION" "$PG_CLUSTER" stop -m fast 2>/dev/null || true
    fi
}

case "${1:-}" in
    start) start ;;
    stop) stop ;;
    *) die "usage: $0 start|stop" ;;
esac
