#!/usr/bin/python3
"""A loopback SNTP server for the clock-refresh tests.

Listens on a free UDP port of 127.0.0.1, prints the port on the first line of stdout and
answers every client request (mode 3) until it is terminated, as a stratum-2 server whose
clock reads --time (seconds since 1970, UTC; default: this machine's clock). It never sets
any clock. Options:
  --time T     the time the server's clock reads at start (it runs on from there)
  --silent     receive requests but never answer (a server that does not reply)
  --kiss       answer with stratum 0 (kiss-o'-death: the client must not use the time)
  --stratum N  answer with this stratum (default 2)
  --mode N     answer with this mode (default 4, a server's answer)
  --leap N     answer with this leap indicator (3: not synchronised)
  --root-delay S, --root-dispersion S   seconds, as the answer states them
  --stray N    send N datagrams that answer no request before the answer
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


def ntp_short(seconds):
    return struct.pack("!I", int(seconds * 65536) & 0xFFFFFFFF)


def answer(request, now, args, originate=None):
    version = (request[0] >> 3) & 0x7
    first = (args.leap << 6) | (version << 3) | args.mode
    stratum = 0 if args.kiss else args.stratum
    header = (struct.pack("!BBbb", first, stratum, 6, -20) + ntp_short(args.root_delay)
              + ntp_short(args.root_dispersion) + b"LOCL")
    reference = ntp_timestamp(now - 16)
    if originate is None:
        originate = request[40:48]
    stamp = ntp_timestamp(now)
    return header + reference + originate + stamp + stamp


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--time", type=float, default=None)
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--kiss", action="store_true")
    parser.add_argument("--stratum", type=int, default=2)
    parser.add_argument("--mode", type=int, default=4)
    parser.add_argument("--leap", type=int, default=0)
    parser.add_argument("--root-delay", type=float, default=0.01)
    parser.add_argument("--root-dispersion", type=float, default=0.01)
    parser.add_argument("--stray", type=int, default=0)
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
        now = base + time.monotonic() - started
        for i in range(args.stray):
            # From the server's own address, but echoing nothing the client sent.
            sock.sendto(answer(request, now + 3600 * (i + 1), args, originate=ntp_timestamp(now - i - 1)), peer)
        sock.sendto(answer(request, now, args), peer)


if __name__ == "__main__":
    main()
