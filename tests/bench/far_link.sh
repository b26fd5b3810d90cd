#!/usr/bin/env bash
# far_link_bench against the FTP test server, then far_link_https_bench against the HTTPS
# fake, both in a network namespace of their own behind a 40 ms round trip: two vde2 switches,
# one with a tap on this side, one with a tap moved into the namespace, joined through
# wirefilter with 20 ms each way (the kernel has no netem). Needs root and vde2 (Debian's
# vde2); without them it says so and prints the loopback figures. Everything it makes is
# removed on exit.
#
#   tests/bench/far_link.sh [BUILD_DIR]    (YINGCE_PG_* as for the tests, YINGCE_BENCH_ROWS)
set -euo pipefail

build=${1:-build}
repo=$(cd "$(dirname "$0")/../.." && pwd)
bench="$build/tests/far_link_bench"
https_bench="$build/tests/far_link_https_bench"

if [ "$(id -u)" != 0 ] || ! command -v vde_switch >/dev/null || ! command -v wirefilter >/dev/null; then
    echo "far link: needs root and vde2 (vde_switch, wirefilter); the loopback figures instead"
    "$bench"
    exec "$https_bench"
fi

ns="ycfar$$"
near="ycn$$"
far="ycf$$"
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for file in "$work"/*.pid; do [ -e "$file" ] && kill "$(cat "$file")" 2>/dev/null || true; done
    ip netns del "$ns" 2>/dev/null || true
    ip link del "$near" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

ip netns add "$ns"
vde_switch -s "$work/near.ctl" -t "$near" -p "$work/near.pid" -d
vde_switch -s "$work/far.ctl" -t "$far" -p "$work/far.pid" -d
dpipe vde_plug "$work/near.ctl" = wirefilter -d 20 = vde_plug "$work/far.ctl" &
pids+=($!)
ip link set "$far" netns "$ns"
ip addr add 10.231.77.1/24 dev "$near"
ip link set "$near" up
ip netns exec "$ns" ip link set lo up
ip netns exec "$ns" ip addr add 10.231.77.2/24 dev "$far"
ip netns exec "$ns" ip link set "$far" up
if command -v ping >/dev/null; then ping -c 3 -q 10.231.77.2 | tail -1; fi

mkdir -p "$work/root"
ip netns exec "$ns" /usr/bin/python3 "$repo/tests/peers/ftp_server.py" --host 10.231.77.2 --root "$work/root" \
    --port-file "$work/port" >/dev/null 2>"$work/ftp.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "far link: the FTP server gave no port" >&2; cat "$work/ftp.log" >&2; exit 1; }

YINGCE_BENCH_FTP_HOST=10.231.77.2 YINGCE_BENCH_FTP_PORT=$(cat "$work/port") \
    YINGCE_BENCH_FTP_USER=tester YINGCE_BENCH_FTP_PASSWORD=secret "$bench"
# The bench starts the fake itself, inside the namespace (ip netns exec), so that it can
# read the fake's log and set up its accounts as the tests do.
YINGCE_BENCH_NETNS="$ns" YINGCE_BENCH_FAR_HOST=10.231.77.2 "$https_bench"
