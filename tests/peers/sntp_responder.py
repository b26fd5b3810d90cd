#!/usr/bin/python3
"""A loopback SNTP server for the clock-refresh tests.

Listens on a free UDP port of 127.0.0.1, prints the port on the first line of stdout and
answers every client request (mode 3) until it is terminated, as a stratum-2 server whose
clock reads --time (seconds since 1970, UTC; default: this machine's clock). It never sets
any clock. Options:
  --time T     the time the server's clock reads at start (it runs on from there)
  --silent     receive requests but never answer (a server that does not reply)
  --kiss       answer with stratum 0 (kiss-o'-death: the client must not use the time)
Each request is logged to stderr.
"""

import argparse
import signal
import socket
import struct
import sys
import time

NTP_TO_UNIX = 2208988800


def ntp_timestamp(unix_seconds):
    seconds = int(unix_seconds) + NTP_TO_UNIX
    fraction = int((unix_seconds - int(unix_seconds)) * (1 << 32))
    return struct.pack("!II", seconds & 0xFFFFFFFF, fraction & 0xFFFFFFFF)


def answer(request, now, kiss):
    version = (request[0] >> 3) & 0x7
    first = (0 << 6) | (version << 3) | 4
    stratum = 0 if kiss else 2
    header = struct.pack("!BBbb", first, stratum, 6, -20) + b"\0\0\0\0" + b"\0\0\0\0" + b"LOCL"
    reference = ntp_timestamp(now - 16)
    originate = request[40:48]
    stamp = ntp_timestamp(now)
    return header + reference + originate + stamp + stamp


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--time", type=float, default=None)
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--kiss", action="store_true")
    args = parser.parse_args()
    started = time.monotonic()
    base = args.time if args.time is not None else time.time()
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print(sock.getsockname()[1], flush=True)
    while True:
        request, peer = sock.recvfrom(2048)
        sys.stderr.write("request of %d bytes from %s:%d\n" % (len(request), peer[0], peer[1]))
        sys.stderr.flush()
        if args.silent or len(request) < 48 or (request[0] & 0x7) != 3:
            continue
        sock.sendto(answer(request, base + time.monotonic() - started, args.kiss), peer)


if __name__ == "__main__":
    main()
