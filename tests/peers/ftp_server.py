#!/usr/bin/python3
"""A real FTP server (pyftpdlib) on a free loopback port for the integration tests.

Prints the port on the first line of stdout (and writes it to --port-file when given),
then serves until it is terminated. Every command and reply is logged to stderr, so a
test can count logins and see what reached the server.

Variants, chosen by flags, imitate servers met in the field:
  --no-utf8              FEAT without UTF8; the control connection and listings use GBK
                         (a Chinese Windows server with the system code page)
  --empty-550            an empty folder's listing is answered "550 Directory not found."
  --drop-appe-after N    after N bytes of an APPE data transfer, reset both connections
  --refuse-appe          APPE is answered "550 Permission denied."
  --max-list N           listings hold at most N names and end with
                         "226 Output truncated to N matches"
  --no-size              no SIZE command (absent from FEAT, answered "500 ... not understood")
  --list-filler BYTES    listings also hold made-up names ("filler-0000001.jpg", ...) until
                         they are at least BYTES long, sorted in with the real ones: a folder
                         far bigger than any test wants to make on disk
  --no-rename-onto       RNTO onto an existing file is refused, as Windows servers do
  --retr-extra BYTES     RETR sends BYTES more bytes after the file (a file still growing, or
                         a server that does not stop)
  --long-replies N       HELP is answered with N lines, a refused MKD with N lines as well
  --tls-dir DIR          explicit TLS required on control and data connections, with a
                         certificate of a test CA made into DIR (DIR/ca.pem for the client)
"""

import argparse
import logging
import os
import shutil
import signal
import socket
import struct
import sys
import tempfile

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.handlers import asynchat  # the module pyftpdlib itself pushes replies with
from pyftpdlib.servers import FTPServer


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", help="folder served as the login folder (default: a new temporary one)")
    parser.add_argument("--user", default="tester")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--port-file", help="also write the port to this file")
    parser.add_argument("--no-utf8", action="store_true")
    parser.add_argument("--empty-550", action="store_true")
    parser.add_argument("--drop-appe-after", type=int, default=None, metavar="N")
    parser.add_argument("--refuse-appe", action="store_true")
    parser.add_argument("--max-list", type=int, default=None, metavar="N")
    parser.add_argument("--no-size", action="store_true")
    parser.add_argument("--list-filler", type=int, default=0, metavar="BYTES")
    parser.add_argument("--no-rename-onto", action="store_true")
    parser.add_argument("--retr-extra", type=int, default=0, metavar="BYTES")
    parser.add_argument("--long-replies", type=int, default=0, metavar="N")
    parser.add_argument("--host", default="127.0.0.1", help="address to listen on")
    parser.add_argument("--max-cons-per-ip", type=int, default=0, metavar="N",
                        help="sessions at once from one address; more are answered 421")
    parser.add_argument("--tls-dir", help="serve explicit TLS with a test CA made here")
    return parser.parse_args()


def reset_socket(channel):
    """Closes a channel with a TCP reset, like a server that crashed or a cut line."""
    try:
        channel.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except OSError:
        pass
    channel.close()


def filler_names(total_bytes):
    count = total_bytes // len("filler-0000000.jpg\r\n") + 1
    return ["filler-%07d.jpg" % i for i in range(count)]


class GrowingFileProducer:
    """The file's bytes, then `extra` more."""

    def __init__(self, file, extra):
        self.file = file
        self.extra = extra

    def more(self):
        data = self.file.read(65536)
        if data:
            return data
        count = min(65536, self.extra)
        self.extra -= count
        return b"y" * count


def make_dtp_handler(args):
    base = TLS_DTPHandler if args.tls_dir else DTPHandler

    class TestDTPHandler(base):
        """Data connection that can cut an APPE short and mark truncated listings."""

        def handle_read(self):
            limit = args.drop_appe_after
            if limit is None or self.cmd != "APPE":
                return base.handle_read(self)
            try:
                chunk = self.recv(self.ac_in_buffer_size)
            except OSError:
                return self.handle_error()
            keep = chunk[: max(0, limit - self.tot_bytes_received)]
            self.tot_bytes_received += len(keep)
            if keep:
                self.file_obj.write(keep)
                self.file_obj.flush()
            if len(keep) < len(chunk) or (chunk and self.tot_bytes_received >= limit):
                self._resp = ()
                control = self.cmd_channel
                reset_socket(self)
                reset_socket(control)
            elif not chunk:
                self.transfer_finished = True

        # asyncore's own read event would bypass the cut; the TLS variant keeps its own,
        # which runs the handshake first.
        if args.drop_appe_after is not None:
            handle_read_event = handle_read

        def readable(self):
            # curl opens TLS on a data connection as soon as it connects, before it sends
            # STOR or RETR; pyftpdlib would close a connection that is readable that early.
            if args.tls_dir and not self.receive and not self._initialized:
                return self._ssl_accepting or self._ssl_want_read
            return base.readable(self)

        def close(self):
            note = getattr(self.cmd_channel, "truncated_note", None)
            if note and self._resp and self._resp[0].startswith("226"):
                self._resp = (note, self._resp[1])
                self.cmd_channel.truncated_note = None
            base.close(self)

    return TestDTPHandler


def make_handler(args):
    encoding = "gbk" if args.no_utf8 else "utf8"
    base = TLS_FTPHandler if args.tls_dir else FTPHandler

    class TestFTPHandler(base):
        dtp_handler = make_dtp_handler(args)
        if args.no_size:
            proto_cmds = {k: v for k, v in base.proto_cmds.items() if k != "SIZE"}
        if args.tls_dir:
            certfile = os.path.join(args.tls_dir, "server.pem")
            keyfile = os.path.join(args.tls_dir, "server.key")
            tls_control_required = True
            tls_data_required = True
        truncated_note = None
        auth_failed_timeout = 0  # no 3 s pause after a wrong password; tests try one on purpose
        sessions = 0  # accepted control connections open at once, logged as "SESSIONS n"

        def on_connect(self):
            TestFTPHandler.sessions += 1
            self._counted = True
            logging.info("SESSIONS %d", TestFTPHandler.sessions)

        def on_disconnect(self):
            if getattr(self, "_counted", False):
                self._counted = False
                TestFTPHandler.sessions -= 1

        def decode(self, data):
            return data.decode(encoding, self.unicode_errors)

        def push(self, s):
            asynchat.async_chat.push(self, s.encode(encoding, "replace"))

        def ftp_FEAT(self, line):
            if not args.no_utf8:
                return base.ftp_FEAT(self, line)
            wanted = ("EPRT", "EPSV", "MDTM", "SIZE", "REST STREAM")
            features = sorted(f for f in wanted if f.split()[0] in self.proto_cmds)
            self.push("211-Features supported:\r\n")
            self.push("".join(" %s\r\n" % f for f in features))
            self.respond("211 End FEAT.")

        def ftp_OPTS(self, line):
            if line.strip().upper() in ("UTF8 ON", "UTF-8 ON"):
                if args.no_utf8:
                    return self.respond("501 Unsupported option.")
                return self.respond("200 Always in UTF8 mode.")
            return base.ftp_OPTS(self, line)

        def ftp_APPE(self, file):
            if args.refuse_appe:
                return self.respond("550 Permission denied.")
            return base.ftp_APPE(self, file)

        def ftp_RNTO(self, path):
            if args.no_rename_onto and self._rnfr and self.fs.lexists(path):
                self._rnfr = None
                return self.respond("550 Cannot create a file when that file already exists.")
            return base.ftp_RNTO(self, path)

        def ftp_RETR(self, file):
            if not args.retr_extra:
                return base.ftp_RETR(self, file)
            try:
                fd = self.run_as_current_user(self.fs.open, file, "rb")
            except (OSError, IOError) as err:
                return self.respond("550 %s." % err.strerror)
            # Without file=, pyftpdlib would sendfile() the file alone.
            self.push_dtp_data(GrowingFileProducer(fd, args.retr_extra), isproducer=True, cmd="RETR")
            return file

        def ftp_HELP(self, line):
            if not args.long_replies:
                return base.ftp_HELP(self, line)
            self.push("".join("214-Help line %d\r\n" % i for i in range(args.long_replies)))
            self.respond("214 End of help.")

        def ftp_MKD(self, path):
            if not args.long_replies or not self.fs.lexists(path):
                return base.ftp_MKD(self, path)
            self.push("".join("550-%s exists, and here is why, line %d.\r\n" % (path, i)
                              for i in range(args.long_replies)))
            self.respond("550 File exists.")

        def ftp_NLST(self, path):
            try:
                names = sorted(self.run_as_current_user(self.fs.listdir, path)) if self.fs.isdir(path) else None
            except OSError as err:
                return self.respond("550 %s." % (err.strerror or err))
            if names is None:
                return base.ftp_NLST(self, path)
            if not names and args.empty_550:
                return self.respond("550 Directory not found.")
            if args.list_filler:
                names = sorted(names + filler_names(args.list_filler))
            if args.max_list is not None and len(names) > args.max_list:
                names = names[: args.max_list]
                self.truncated_note = "226 Output truncated to %d matches" % args.max_list
            data = "".join(name + "\r\n" for name in names).encode(encoding, self.unicode_errors)
            self.push_dtp_data(data, cmd="NLST")
            return path

    return TestFTPHandler


def main():
    args = parse_args()
    own_root = args.root is None
    root = tempfile.mkdtemp(prefix="ftp-root-") if own_root else args.root

    if args.tls_dir:
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "https_fake"))
        import certs  # the test CA of the HTTPS fake, made the same way

        certs.make_certificates(args.tls_dir)

    logging.basicConfig(stream=sys.stderr, level=logging.DEBUG, format="%(message)s")
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, root, perm="elradfmwMT")
    handler = make_handler(args)
    handler.authorizer = authorizer

    server = FTPServer((args.host, 0), handler)
    server.max_cons_per_ip = args.max_cons_per_ip
    port = server.socket.getsockname()[1]
    if args.port_file:
        with open(args.port_file + ".tmp", "w") as f:
            f.write("%d\n" % port)
        os.replace(args.port_file + ".tmp", args.port_file)
    print(port, flush=True)
    print("root %s" % root, flush=True)

    # A test stops the server with SIGTERM; leave through the normal exit path.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        server.serve_forever(handle_exit=True)
    finally:
        if own_root:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
