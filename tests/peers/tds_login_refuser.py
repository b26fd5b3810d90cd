#!/usr/bin/python3
"""A loopback SQL Server stand-in that refuses every login, for the database login tests.

Listens on a free TCP port of 127.0.0.1, prints the port on the first line of stdout and
serves connections until it is terminated. Each connection speaks just enough TDS 7.x for
a client driver (FreeTDS) to get to its login: the PRELOGIN is answered with "encryption
not supported", and the LOGIN7 that follows with an ERROR token and a DONE token carrying
the error bit, as SQL Server answers a refused login; then the connection is closed.
With --tls the PRELOGIN is answered with "encryption on" instead: the TLS
handshake travels inside PRELOGIN packets, as SQL Server carries it, and the rest of the
connection (the LOGIN7 and its answer) inside TLS.
Options:
  --number N    the error number (default 18456, SQL Server's refused login)
  --class N     the error's severity class (default 14)
  --state N     the error's state (default 1)
  --message T   the error's text (default "Login failed for user 'sa'.")
  --tls DIR     encrypt: make a certificate authority (DIR/ca.pem) and a certificate for
                127.0.0.1 signed by it, and serve with that certificate
Each packet received and each refused login is logged to stderr.
"""

import argparse
import os
import signal
import socket
import ssl
import struct
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "https_fake"))
import certs  # noqa: E402

PACKET_PRELOGIN = 0x12
PACKET_LOGIN7 = 0x10
PACKET_REPLY = 0x04
STATUS_EOM = 0x01

TOKEN_ERROR = 0xAA
TOKEN_DONE = 0xFD
DONE_ERROR = 0x0002

ENCRYPT_ON = 0x01
ENCRYPT_NOT_SUP = 0x02
SERVER_NAME = "YINGCE-TEST"


def log(text):
    sys.stderr.write(text + "\n")
    sys.stderr.flush()


def read_exact(conn, size):
    data = b""
    while len(data) < size:
        chunk = conn.recv(size - len(data))
        if not chunk:
            return None
        data += chunk
    return data


class TlsLine:
    """The connection after the TLS handshake: recv and sendall through TLS on the socket."""

    def __init__(self, conn, tls, incoming, outgoing):
        self.conn, self.tls, self.incoming, self.outgoing = conn, tls, incoming, outgoing

    def recv(self, size):
        while True:
            try:
                return self.tls.read(size)
            except ssl.SSLWantReadError:
                data = self.conn.recv(65536)
                if not data:
                    return b""
                self.incoming.write(data)

    def sendall(self, data):
        self.tls.write(data)
        self.conn.sendall(self.outgoing.read())

    def shutdown(self, how):
        self.conn.shutdown(how)


def tls_handshake(conn, context):
    """The server side of the handshake carried in PRELOGIN packets; the line for what follows."""
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    tls = context.wrap_bio(incoming, outgoing, server_side=True)
    while True:
        try:
            tls.do_handshake()
            done = True
        except ssl.SSLWantReadError:
            done = False
        answer = outgoing.read()
        if answer:
            conn.sendall(packet(answer, PACKET_PRELOGIN))
        if done:
            log("tls handshake done")
            return TlsLine(conn, tls, incoming, outgoing)
        kind, payload = read_message(conn)
        if kind != PACKET_PRELOGIN:
            return None
        incoming.write(payload)


def read_message(conn):
    """A whole TDS message (its packets up to the one marked end-of-message): (type, payload)."""
    payload = b""
    while True:
        header = read_exact(conn, 8)
        if header is None:
            return None, None
        kind, status, length = struct.unpack(">BBH", header[:4])
        body = read_exact(conn, length - 8)
        if body is None:
            return None, None
        payload += body
        if status & STATUS_EOM:
            return kind, payload


def packet(payload, kind=PACKET_REPLY):
    return struct.pack(">BBHHBB", kind, STATUS_EOM, len(payload) + 8, 0, 1, 0) + payload


def prelogin_reply(encryption):
    # Options: VERSION (SQL Server 2019's 15.0.2000), ENCRYPTION, THREADID, MARS; then the terminator.
    options = [
        (0x00, struct.pack(">IH", 0x0F0007D0, 0)),
        (0x01, bytes([encryption])),
        (0x03, struct.pack(">I", 0)),
        (0x04, bytes([0])),
    ]
    offset = 5 * len(options) + 1
    head = b""
    data = b""
    for token, value in options:
        head += struct.pack(">BHH", token, offset + len(data), len(value))
        data += value
    return packet(head + b"\xff" + data)


def us_varchar(text):
    return struct.pack("<H", len(text)) + text.encode("utf-16-le")


def b_varchar(text):
    return struct.pack("<B", len(text)) + text.encode("utf-16-le")


def login_refusal(args):
    body = (struct.pack("<iBB", args.number, args.state, args.error_class) + us_varchar(args.message)
            + b_varchar(SERVER_NAME) + b_varchar("") + struct.pack("<i", 1))
    error = struct.pack("<BH", TOKEN_ERROR, len(body)) + body
    done = struct.pack("<BHHQ", TOKEN_DONE, DONE_ERROR, 0, 0)
    return packet(error + done)


def serve(conn, args, context):
    with conn:
        line = conn
        while True:
            kind, payload = read_message(line)
            if kind is None:
                return
            log("packet type 0x%02x of %d bytes" % (kind, len(payload)))
            if kind == PACKET_PRELOGIN and context is None:
                line.sendall(prelogin_reply(ENCRYPT_NOT_SUP))
            elif kind == PACKET_PRELOGIN:
                line.sendall(prelogin_reply(ENCRYPT_ON))
                try:
                    line = tls_handshake(conn, context)
                except (ssl.SSLError, OSError) as error:
                    log("tls handshake failed: %s" % error)
                    return
                if line is None:
                    return
            elif kind == PACKET_LOGIN7:
                # Logged first: the client may be done with the answer before a later line lands.
                log("login refused with error %d" % args.number)
                line.sendall(login_refusal(args))
                line.shutdown(socket.SHUT_WR)
                return
            else:
                return


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--number", type=int, default=18456)
    parser.add_argument("--class", dest="error_class", type=int, default=14)
    parser.add_argument("--state", type=int, default=1)
    parser.add_argument("--message", default="Login failed for user 'sa'.")
    parser.add_argument("--tls")
    args = parser.parse_args()
    context = None
    if args.tls:
        _, cert, key = certs.make_certificates(args.tls)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        # TLS 1.2, as SQL Server speaks it inside PRELOGIN packets: a TLS 1.3 server would send
        # its session tickets after the handshake, where the client no longer reads packets.
        context.maximum_version = ssl.TLSVersion.TLSv1_2
        context.load_cert_chain(cert, key)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print(listener.getsockname()[1], flush=True)
    while True:
        conn, peer = listener.accept()
        log("connection from %s:%d" % peer)
        threading.Thread(target=serve, args=(conn, args, context), daemon=True).start()


if __name__ == "__main__":
    main()
