#!/usr/bin/python3
"""HTTPS fake of the cloud services for the integration tests.

Speaks real TLS with a certificate authority made at start (ca.pem in --dir), listens on
a free port of 127.0.0.1 (or of --host), prints the port on the first line of stdout, then serves
until it is terminated. Each received request is logged to stderr.

Routes:
  /test/...            plain routes for the HTTP client tests (routes_test.py)
  Baidu Netdisk        OAuth, xpan file API, PCS upload, dlinks and CDN (routes_baidu*.py)
  update server        update information, upgrader and its signature (routes_update.py)
  DingTalk             open API, legacy API and object storage (routes_dingtalk*.py)
  chat robots          DingTalk and WeCom group robots, a webhook recorder (routes_robots.py)
  /__control/...       what tests use to read the received requests, set up the account
                       and switch failures on (control.py)

Options:
  --dir DIR            where the certificates are made (required)
  --cert-hosts H,...   names of the server certificate (default 127.0.0.1,localhost)
  --host ADDRESS       the address to listen on (default 127.0.0.1)
  --app-key, --secret-key, --download-ua   the Baidu application and dlink User-Agent
"""

import argparse
import os
import signal
import socket
import ssl
import struct
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import certs  # noqa: E402
import control  # noqa: E402
import faults  # noqa: E402
import routes_baidu  # noqa: E402
import routes_dingtalk  # noqa: E402
import routes_robots  # noqa: E402
import routes_test  # noqa: E402
import routes_update  # noqa: E402
from httpbits import md5_hex, parse_multipart, split_target, form_fields  # noqa: E402
from state import State  # noqa: E402

control.add_handlers(routes_update.CONTROL)
control.add_handlers(routes_robots.CONTROL)
ROUTES = (control.ROUTES + routes_test.ROUTES + routes_baidu.ROUTES + routes_update.ROUTES + routes_dingtalk.ROUTES +
          routes_robots.ROUTES)


class Request:
    """One received request, as the route handlers see it."""

    def __init__(self, handler, route, body, chunked):
        self.method = handler.command
        self.target = handler.path
        self.path, self.raw_query, self.query = split_target(handler.path)
        self.headers = list(handler.headers.items())
        self.body = body
        self.chunked = chunked
        self.route = route
        self.state = handler.server.state
        self.port = handler.server.server_address[1]
        self.fault = None
        self.multipart = parse_multipart(body, self.header("Content-Type")) if body else None

    def header(self, name):
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return None

    def log_entry(self):
        entry = {"route": self.route, "method": self.method, "target": self.target, "path": self.path,
                 "query": self.query, "headers": [[k, v] for k, v in self.headers], "body_size": len(self.body),
                 "body_md5": md5_hex(self.body), "chunked": self.chunked, "form": form_fields(self)}
        if self.multipart is not None:
            entry["parts"] = [{"name": p["name"], "filename": p["filename"], "type": p["type"],
                               "size": len(p["data"]), "md5": md5_hex(p["data"]),
                               "value": p["data"].decode("utf-8", "replace") if p["filename"] is None else None}
                              for p in self.multipart]
        try:
            entry["text"] = self.body.decode("utf-8") if len(self.body) <= 65536 else None
        except UnicodeDecodeError:
            entry["text"] = None
        return entry


def find_route(method, path, query):
    for name, matches, handler in ROUTES:
        if matches(method, path, query):
            return name, handler
    return "unknown", None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def version_string(self):
        return "nginx"

    def setup(self):
        self.request.settimeout(60)
        self.request.do_handshake()
        super().setup()

    def log_message(self, fmt, *args):
        sys.stderr.write("%s\n" % (fmt % args))

    def do_GET(self):
        self.serve()

    do_POST = do_PUT = do_DELETE = do_HEAD = do_GET

    def serve(self):
        path, _, query = split_target(self.path)
        route, handler = find_route(self.command, path, query)
        if route == "control":
            return self.send(self.answer(route, handler, None, 0))
        # A request is in flight until its answer is ready: a client that sends one request at
        # a time can have the next one here before this thread is done writing the answer.
        in_flight = self.server.state.begin_request()
        try:
            response = self.answer(route, handler, self.server.state.take_fault(route), in_flight)
        finally:
            self.server.state.end_request()
        if response is not None:
            self.send(response)

    def answer(self, route, handler, fault, in_flight):
        """The response to send, or None when the connection was dropped instead."""
        if fault and fault.kind == "drop":
            faults.drop_connection(self, fault)
            return None
        body, chunked = self.read_body()
        request = Request(self, route, body, chunked)
        if route != "control":
            entry = request.log_entry()
            entry["in_flight"] = in_flight  # with this one, when it came
            self.server.state.record(entry)
        return faults.apply(fault, request, handler)

    def read_body(self):
        if (self.headers.get("Transfer-Encoding") or "").lower() == "chunked":
            return self.read_chunked(), True
        length = int(self.headers.get("Content-Length") or 0)
        return self.read_exactly(length), False

    def read_exactly(self, length):
        parts, left = [], length
        while left > 0:
            data = self.rfile.read(min(left, 1 << 20))
            if not data:
                break
            parts.append(data)
            left -= len(data)
        return b"".join(parts)

    def read_chunked(self):
        parts = []
        while True:
            size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
            if size == 0:
                while self.rfile.readline().strip():
                    pass
                return b"".join(parts)
            parts.append(self.read_exactly(size))
            self.rfile.readline()

    def send(self, response):
        self.send_response(response.status)
        for name, value in response.headers:
            self.send_header(name, value)
        if response.chunks is None:
            self.send_header("Content-Length", str(len(response.body)))
        elif response.length is not None:
            self.send_header("Content-Length", str(response.length))
        else:
            self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        if self.command == "HEAD":
            return
        if response.chunks is None:
            self.write_body(response)
        else:
            self.write_chunks(response)

    def write_body(self, response):
        if response.keep is None:
            self.wfile.write(response.body)
            return
        self.wfile.write(response.body[:response.keep])
        self.wfile.flush()
        self.close_abruptly()

    def write_chunks(self, response):
        chunked = response.length is None
        for chunk in response.chunks:
            if self.server.state.stopping.is_set():
                break
            self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk) if chunked else chunk)
            self.wfile.flush()
        if chunked:
            self.wfile.write(b"0\r\n\r\n")

    def close_abruptly(self):
        """Resets the connection, like a server that crashed or a cut line."""
        self.close_connection = True
        try:
            self.request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.request.close()
        except OSError:
            pass

    def finish(self):
        try:
            super().finish()
        except OSError:
            pass  # the connection was reset on purpose, or by the client


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, context, state, host):
        super().__init__((host, 0), Handler)
        self.context = context
        self.state = state

    def get_request(self):
        # The handshake runs in the request's thread, so a client that stalls or refuses
        # the certificate holds up no one else.
        sock, address = self.socket.accept()
        return self.context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), address

    def handle_error(self, request, client_address):
        error = sys.exc_info()[1]
        sys.stderr.write("connection %s: %s: %s\n" % (client_address, type(error).__name__, error))


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dir", required=True)
    parser.add_argument("--cert-hosts", default="127.0.0.1,localhost")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--app-key", default="FakeAppKey0123456789abcdefABCDEF")
    parser.add_argument("--secret-key", default="FakeSecretKey0123456789abcdefABC")
    parser.add_argument("--download-ua", default="pan.baidu.com")
    return parser.parse_args()


def main():
    args = parse_args()
    _, server_pem, server_key = certs.make_certificates(args.dir, tuple(args.cert_hosts.split(",")))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(server_pem, server_key)
    state = State(args.app_key, args.secret_key, args.download_ua)
    server = Server(context, state, args.host)
    signal.signal(signal.SIGTERM, lambda *_: (state.stopping.set(), threading.Thread(target=server.shutdown).start()))
    print(server.server_address[1], flush=True)
    server.serve_forever(poll_interval=0.1)


if __name__ == "__main__":
    main()
