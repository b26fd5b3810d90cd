# The demo's world, sourced by scripts/demo and by the tests that run the installed program
# (the Windows program under Wine, the Debian package in a clean root): a system database and
# two account sets on PostgreSQL (standing in for the SQL Server of the business applications),
# picture files, an FTP server, the HTTPS stand-in of Baidu Netdisk and the DingTalk drive, and
# the files beside the executable that point the program at all of them.
#
# Before sourcing, set DEMO (the folder that holds everything) and, for databases of its own,
# DB_PREFIX. After sourcing, PROGRAM_DIR may
# be changed, and program_path may be redefined to say how the program names a host path (the
# Windows program under Wine sees / as Z:\). Started servers are ended by demo_world_stop.

ROOT="${ROOT:?ROOT must name the repository}"
DEMO="${DEMO:?DEMO must name the demo folder}"
PROGRAM_DIR="${PROGRAM_DIR:-$DEMO/app/bin}"  # the program folder
PICTURES="$DEMO/pictures/"         # Bak_path; the program joins it and a file name as they are
RESTORE="$DEMO/restore/"           # Restore_path
FTP_ROOT="$DEMO/ftp"
PG_HOST=127.0.0.1
PG_PORT=5432
PG_USER=yingce_test                # the role tests/peers/postgres.sh creates
PG_PASSWORD=yingce_pw
FTP_USER=demo
FTP_PASSWORD=demo-pass
NETDISK_DIR="$DEMO/netdisk"        # the fake's certificates and log
# The name the program reaches the stand-in by (its certificate names 127.0.0.1 and localhost;
# the Windows program's TLS, Schannel through curl, matches names only, never addresses).
NETDISK_HOST="${NETDISK_HOST:-127.0.0.1}"
NETDISK_APP_KEY=DemoAppKey0123456789abcdefABCDEF
NETDISK_SECRET_KEY=DemoSecretKey0123456789abcdefAB
NETDISK_CODE=demo-authorization-code
# The stand-in's DingTalk app and staff member (the fake knows these).
DRIVE_APP_KEY=dingfakeappkey0001
DRIVE_APP_SECRET=FakeDingtalkSecret-0123456789abcdefABCDEF
DRIVE_USER_ID=manager4220
DB_PREFIX="${DB_PREFIX:-yingce_demo}"   # the tests use prefixes of their own
SYSTEM_DB=${DB_PREFIX}_sys
ACCOUNT_DBS=("${DB_PREFIX}_a" "${DB_PREFIX}_b")
ODBC_DRIVER="PostgreSQL Unicode"
WORLD_PIDS=()

step() { printf '\n== %s\n' "$*"; }

# How the program names a host path; the same path by default.
program_path() { printf '%s' "$1"; }

demo_world_stop() {
    local i
    for ((i = ${#WORLD_PIDS[@]} - 1; i >= 0; i--)); do
        kill "${WORLD_PIDS[i]}" 2>/dev/null || true
        wait "${WORLD_PIDS[i]}" 2>/dev/null || true
    done
    WORLD_PIDS=()
}

psql_as_test() {
    PGOPTIONS='-c client_min_messages=warning' PGPASSWORD="$PG_PASSWORD" psql -X -q -v ON_ERROR_STOP=1 -h "$PG_HOST" -p "$PG_PORT" -U "$PG_USER" "$@"
}

create_databases() {
    step "Creating the system database and two account sets on PostgreSQL $PG_HOST:$PG_PORT"
    local db
    for db in "$SYSTEM_DB" "${ACCOUNT_DBS[@]}"; do
        psql_as_test -d postgres -c "drop database if exists $db with (force)" -c "create database $db"
    done
    psql_as_test -d "$SYSTEM_DB" <<SQL
create table xt_sysinfo (sysinfoid int primary key, srvpwd varchar(100), srvuser varchar(100),
    databasename varchar(100), srvname varchar(100), versionno varchar(20), accountname varchar(100), useflag int);
create table xt_userinfo (userinfoid int primary key, username varchar(100));
insert into xt_sysinfo values
    (1, '$PG_PASSWORD', '$PG_USER', '${ACCOUNT_DBS[0]}', '$PG_HOST,$PG_PORT', '5.1', '演示账套一（总公司）', 0),
    (2, '$PG_PASSWORD', '$PG_USER', '${ACCOUNT_DBS[1]}', '$PG_HOST,$PG_PORT', '5.1', '演示账套二（分公司）', 0);
insert into xt_userinfo values (1, '演示客户');
SQL
    for db in "${ACCOUNT_DBS[@]}"; do
        psql_as_test -d "$db" -c "create table aa_picfile (picfileid int primary key, filename varchar(200),
            username varchar(200), snd_state int, snd_times int, snd_date timestamp, snd_b_n_fs_id varchar(4000),
            rcv_state int, rcv_times int, rcv_date timestamp)"
    done
    psql_as_test -d "${ACCOUNT_DBS[0]}" <<'SQL'
insert into aa_picfile values
    (1, 'demo_a_001.png', '红色外套-正面', 0, 0, null, '', 0, 0, null),
    (2, 'demo_a_002.png', '红色外套-背面', 0, 0, null, '', 0, 0, null),
    (3, 'demo_a_003.png', '合同扫描件（大图）', 0, 0, null, '', 0, 0, null);
SQL
    psql_as_test -d "${ACCOUNT_DBS[1]}" <<'SQL'
insert into aa_picfile values
    (1, 'demo_b_001.png', '门店照片', 0, 0, null, '', 0, 0, null),
    (2, 'demo_b_002.png', '发票', 0, 0, null, '', 0, 0, null);
SQL
}

# Real PNG pictures: a gradient per row with its size variants l_, s_, m_, and one large
# picture of noise (incompressible) that goes up in several 1 MiB parts.
make_pictures() {
    step "Generating the picture files in $PICTURES"
    rm -rf "$PICTURES" && mkdir -p "$PICTURES"
    /usr/bin/python3 - "$PICTURES" <<'PY'
import os, struct, sys, zlib

folder = sys.argv[1]

def png(path, width, height, row_bytes):
    raw = b"".join(b"\x00" + row_bytes(y) for y in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))

def gradient(width, height, tint):
    def row(y):
        return bytes(c for x in range(width) for c in ((x * 255 // width) ^ tint[0], (y * 255 // height) ^ tint[1], tint[2]))
    return row

sets = {"demo_a_001.png": (200, 40, 40), "demo_a_002.png": (40, 160, 60), "demo_b_001.png": (30, 90, 200),
        "demo_b_002.png": (220, 180, 30)}
for name, tint in sets.items():
    for prefix, (w, h) in (("", (640, 480)), ("l_", (320, 240)), ("m_", (160, 120)), ("s_", (64, 48))):
        if prefix == "m_" and name.startswith("demo_b_002"):
            continue  # a row without one of its variants: only the files that exist are sent
        png(os.path.join(folder, prefix + name), w, h, gradient(w, h, tint))
png(os.path.join(folder, "demo_a_003.png"), 1100, 900, lambda y: os.urandom(1100 * 3))
PY
    ls -l "$PICTURES"
}

start_ftp_server() {
    step "Starting the FTP server (pyftpdlib) with its login folder $FTP_ROOT"
    rm -rf "$FTP_ROOT" && mkdir -p "$FTP_ROOT"
    local port_file="$DEMO/ftp.port"
    rm -f "$port_file"
    /usr/bin/python3 "$ROOT/tests/peers/ftp_server.py" --root "$FTP_ROOT" --user "$FTP_USER" \
        --password "$FTP_PASSWORD" --port-file "$port_file" >/dev/null 2>"$DEMO/ftp.log" &
    WORLD_PIDS+=($!)
    local i
    for i in $(seq 1 50); do
        [[ -s "$port_file" ]] && break
        sleep 0.2
    done
    [[ -s "$port_file" ]] || { echo "the FTP server did not start (see $DEMO/ftp.log)" >&2; exit 1; }
    FTP_PORT="$(head -n1 "$port_file")"
    echo "FTP server on 127.0.0.1:$FTP_PORT"
}

# The HTTPS fake of the netdisk; the code it will redeem stands for the one a user copies
# from the authorization page.
start_netdisk() {
    step "Starting the Baidu Netdisk stand-in (HTTPS fake, its own CA in $NETDISK_DIR)"
    rm -rf "$NETDISK_DIR" && mkdir -p "$NETDISK_DIR"
    /usr/bin/python3 "$ROOT/tests/peers/https_fake/https_fake.py" --dir "$NETDISK_DIR" \
        --app-key "$NETDISK_APP_KEY" --secret-key "$NETDISK_SECRET_KEY" \
        >"$NETDISK_DIR/port" 2>"$NETDISK_DIR/fake.log" &
    WORLD_PIDS+=($!)
    local i
    for i in $(seq 1 100); do
        [[ -s "$NETDISK_DIR/port" ]] && break
        sleep 0.2
    done
    [[ -s "$NETDISK_DIR/port" ]] || { echo "the netdisk stand-in did not start (see $NETDISK_DIR/fake.log)" >&2; exit 1; }
    NETDISK_PORT="$(head -n1 "$NETDISK_DIR/port")"
    netdisk_control POST baidu/code "{\"code\": \"$NETDISK_CODE\"}" >/dev/null
    echo "netdisk stand-in on https://127.0.0.1:$NETDISK_PORT"
}

netdisk_control() {
    curl -sS --fail --cacert "$NETDISK_DIR/ca.pem" -X "$1" -H 'Content-Type: application/json' \
        ${3:+--data "$3"} "https://127.0.0.1:$NETDISK_PORT/__control/$2"
}

# The files beside the executable. The password in srvdbcfg.db is written in the clear here;
# the program reads a plain value as it is and stores it protected after its first connection.
write_configuration() {
    step "Writing srvdbcfg.db, config.ini and setup.ini into $PROGRAM_DIR"
    sqlite3 "$PROGRAM_DIR/srvdbcfg.db" \
        "delete from DBConfig; insert into DBConfig (Srv, DB, \"User\", PWD) values
         ('$PG_HOST,$PG_PORT', '$SYSTEM_DB', '$PG_USER', '$PG_PASSWORD');"
    {
        printf '\xef\xbb\xbf'
        printf '[Mode_Cfg]\r\nM_flag0=1\r\nM_flag1=0\r\n'
        printf '[Path_Cfg]\r\nBak_path=%s\r\nRestore_path=%s\r\n' "$(program_path "$PICTURES")" \
            "$(program_path "$RESTORE")"
        printf '[Baidu_NetDisk_Cfg]\r\nB_N_flag=1\r\nB_N_code=%s\r\nB_N_folder=%s\r\n' "$NETDISK_CODE" "演示备份"
        printf '[Ftp_Cfg]\r\nF_flag=1\r\nF_host=127.0.0.1\r\nF_port=%s\r\nF_username=%s\r\nF_password=%s\r\nF_folder=%s\r\n' \
            "$FTP_PORT" "$FTP_USER" "$FTP_PASSWORD" "yingce_backup"
        # The DingTalk login a user types; token, unionId, space and folder are learned.
        printf '[Dingtalk_Cfg]\r\nD_flag=1\r\nD_clientid=%s\r\nD_clientsecret=%s\r\nD_userid=%s\r\n' \
            "$DRIVE_APP_KEY" "$DRIVE_APP_SECRET" "$DRIVE_USER_ID"
        printf 'D_spacename=%s\r\nD_folder=%s\r\n' "演示空间" "演示备份"
        printf '[Other]\r\nMoreSoft=0\r\nSoft_ID=51\r\n'
    } >"$PROGRAM_DIR/config.ini"
    {
        printf '\xef\xbb\xbf'
        printf '[Db]\r\nOdbcDriver=%s\r\n' "$ODBC_DRIVER"
        printf '[Site]\r\nWebAddress=https://www.example.com\r\nCopyrightLabel=© 演示版\r\n'
        printf 'CopyrightLine=澄枫映册助手 演示安装\r\n'
        printf '[Ftp]\r\nPartPauseMs=100\r\n'
        printf '[Http]\r\nCaBundle=%s\r\n' "$(program_path "$NETDISK_DIR/ca.pem")"
        printf '[Baidu]\r\nAppId=12345678\r\nAppKey=%s\r\nSecretKey=%s\r\n' "$NETDISK_APP_KEY" "$NETDISK_SECRET_KEY"
        printf 'OAuthHost=%s:%s\r\nApiHost=%s:%s\r\nUploadHost=%s:%s\r\n' \
            "$NETDISK_HOST" "$NETDISK_PORT" "$NETDISK_HOST" "$NETDISK_PORT" "$NETDISK_HOST" "$NETDISK_PORT"
        # The same stand-in answers for the DingTalk API, its legacy API and object storage.
        printf '[Dingtalk]\r\nApiHost=%s:%s\r\nLegacyApiHost=%s:%s\r\n' "$NETDISK_HOST" "$NETDISK_PORT" \
            "$NETDISK_HOST" "$NETDISK_PORT"
    } >"$PROGRAM_DIR/setup.ini"
}

# Rows of every account set.
all_rows() {
    local db total=0 n
    for db in "${ACCOUNT_DBS[@]}"; do
        n="$(psql_as_test -d "$db" -At -c "select count(*) from aa_picfile")"
        total=$((total + n))
    done
    echo "$total"
}

# Rows of every account set whose state column (snd_state by default) is still 0.
pending_rows() {
    local column="${1:-snd_state}" db total=0 n
    for db in "${ACCOUNT_DBS[@]}"; do
        n="$(psql_as_test -d "$db" -At -c "select count(*) from aa_picfile where $column=0")"
        total=$((total + n))
    done
    echo "$total"
}

report() {
    step "Rows after the run"
    local db
    for db in "${ACCOUNT_DBS[@]}"; do
        echo "-- $db"
        psql_as_test -d "$db" -c "select picfileid, filename, username, snd_state, snd_times,
            to_char(snd_date, 'YYYY-MM-DD HH24:MI:SS') as snd_date, snd_b_n_fs_id, rcv_state from aa_picfile
            order by picfileid"
    done
    step "Files on the netdisk stand-in"
    netdisk_control GET baidu/files | /usr/bin/python3 -c '
import json, sys
for f in sorted(json.load(sys.stdin)["files"], key=lambda f: f["path"]):
    print(f["path"], f["size"], "bytes, fs_id", f["fs_id"])'
    step "Files on the DingTalk drive stand-in"
    netdisk_control GET dingtalk/files | /usr/bin/python3 -c '
import json, sys
answer = json.load(sys.stdin)
for f in sorted(answer["files"] if isinstance(answer, dict) else answer, key=lambda f: f["name"]):
    print(f["name"], f["size"], "bytes, id", f["id"])'
    step "Files on the FTP server"
    (cd "$FTP_ROOT" && find . -type f -printf '%p %s bytes\n' | sort)
    step "What the program learned in config.ini (what it wrote in protected form; the values the demo wrote by hand stay plain, as a hand-edited file is read)"
    config_text | grep -E 'B_N_|D_' || true
    step "Logs beside the executable"
    find "$PROGRAM_DIR" -name '*.txt' -printf '%p\n' | sort
}

# config.ini as text, in whichever encoding the program left it (UTF-16LE or UTF-8, with BOM).
config_text() {
    /usr/bin/python3 - "$PROGRAM_DIR/config.ini" <<'PY'
import sys
raw = open(sys.argv[1], "rb").read()
print(raw[2:].decode("utf-16-le") if raw.startswith(b"\xff\xfe") else raw.decode("utf-8-sig", "replace"))
PY
}

# Switches config.ini to backup or restore, keeping the encoding the program left it in.
set_direction() {
    local backup=$([[ "$1" == backup ]] && echo 1 || echo 0)
    /usr/bin/python3 - "$PROGRAM_DIR/config.ini" "$backup" <<'PY'
import re, sys
path, backup = sys.argv[1], sys.argv[2] == "1"
raw = open(path, "rb").read()
utf16 = raw.startswith(b"\xff\xfe")
text = raw[2:].decode("utf-16-le") if utf16 else raw.decode("utf-8-sig")
text = re.sub(r"(?m)^M_flag0=[^\r\n]*", "M_flag0=%d" % backup, text)
text = re.sub(r"(?m)^M_flag1=[^\r\n]*", "M_flag1=%d" % (not backup), text)
open(path, "wb").write(b"\xff\xfe" + text.encode("utf-16-le") if utf16 else b"\xef\xbb\xbf" + text.encode("utf-8"))
PY
}
