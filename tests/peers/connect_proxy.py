#!/usr/bin/python3
"""A loopback HTTP proxy that tunnels HTTPS by CONNECT, for the proxy tests.

Listens on a free TCP port of 127.0.0.1, prints the port on the first line of stdout and
writes one line per request to --log: "CONNECT <target>" for a tunnel it opens, "REFUSED
<method> <target>" for anything else. Only loopback targets are reached, and the names
given with --map (NAME=ADDRESS, the address a loopback one): a name the test made up is
reached through the proxy alone, never through a lookup of its own. Options:
  --log FILE       where the requests are written (default: stderr)
  --map NAME=ADDR  connect to ADDR for NAME (may repeat)
"""

import argparse
import socket
import sys
import threading

LOOPBACK = ("127.0.0.1", "localhost", "::1", "[::1]")


def split_target(target):
    host, _, port = target.rpartition(":")
    return host.strip("[]"), int(port)


def relay(source, sink):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
    except OSError:
        pass
    finally:
        for s in (source, sink):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


class Proxy:
    def __init__(self, log, mapping):
        self.log = log
        self.mapping = mapping
        self.lock = threading.Lock()

    def note(self, line):
        with self.lock:
            self.log.write(line + "\n")
            self.log.flush()

    def serve(self, client):
        with client:
            head = b""
            while b"\r\n\r\n" not in head:
                data = client.recv(4096)
                if not data:
                    return
                head += data
            method, target = (head.split(b"\r\n", 1)[0].decode("latin-1").split(" ") + ["", ""])[:2]
            try:
                host, port = split_target(target)
            except ValueError:
                host, port = "", 0
            address = self.mapping.get(host, host)
            if method != "CONNECT" or address not in LOOPBACK:
                self.note("REFUSED %s %s" % (method, target))
                client.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                return
            try:
                upstream = socket.create_connection((address.strip("[]"), port), timeout=10)
            except OSError:
                self.note("UNREACHABLE %s" % target)
                client.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                return
            self.note("CONNECT %s" % target)
            upstream.settimeout(None)
            client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            back = threading.Thread(target=relay, args=(upstream, client), daemon=True)
            back.start()
            relay(client, upstream)
            back.join()
            upstream.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--log")
    parser.add_argument("--map", action="append", default=[])
    args = parser.parse_args()
    mapping = dict(entry.split("=", 1) for entry in args.map)
    log = open(args.log, "a", encoding="utf-8") if args.log else sys.stderr
    proxy = Proxy(log, mapping)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    print(listener.getsockname()[1], flush=True)
    while True:
        client, _ = listener.accept()
        threading.Thread(target=proxy.serve, args=(client,), daemon=True).start()


if __name__ == "__main__":
    main()
