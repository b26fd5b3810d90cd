#!/usr/bin/python3
"""A loopback RFC 3161 time-stamp server for the signing tests.

Makes a test root and a time-stamping certificate under it in FOLDER (the root as
FOLDER/tsa-root.pem, for verifying the time stamps), listens on a free TCP port of 127.0.0.1,
prints the port on the first line of stdout and answers every POST of a time-stamp request
with a reply made by `openssl ts -reply`, until it is terminated. Each request is logged to
stderr and counted in FOLDER/requests (one line each).

  timestamp_server.py FOLDER
"""

import http.server
import os
import subprocess
import sys
import tempfile


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_authority(folder):
    root_key, root = os.path.join(folder, "tsa-root.key"), os.path.join(folder, "tsa-root.pem")
    key, csr, cert = (os.path.join(folder, name) for name in ("tsa.key", "tsa.csr", "tsa.pem"))
    extensions = os.path.join(folder, "tsa.ext")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Yingce Test TSA Root",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
            "-keyout", root_key, "-out", root)
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=Yingce Test TSA", "-keyout", key, "-out", csr)
    with open(extensions, "w") as out:
        out.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                  "extendedKeyUsage=critical,timeStamping\n")
    openssl("x509", "-req", "-days", "2", "-in", csr, "-CA", root, "-CAkey", root_key, "-CAcreateserial",
            "-extfile", extensions, "-out", cert)
    with open(os.path.join(folder, "tsa-serial"), "w") as out:
        out.write("01\n")
    config = os.path.join(folder, "tsa.cnf")
    with open(config, "w") as out:
        out.write(f"""[ tsa ]
default_tsa = tsa_config
[ tsa_config ]
serial = {folder}/tsa-serial
signer_cert = {cert}
certs = {root}
signer_key = {key}
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_alg = sha256
""")
    return config


class Handler(http.server.BaseHTTPRequestHandler):
    config = ""
    folder = ""

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0], 16)
                if size == 0:
                    self.rfile.readline()
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    def do_POST(self):
        query = self.read_body()
        with tempfile.TemporaryDirectory() as work:
            query_file, reply_file = os.path.join(work, "query.tsq"), os.path.join(work, "reply.tsr")
            with open(query_file, "wb") as out:
                out.write(query)
            made = subprocess.run(["openssl", "ts", "-reply", "-config", self.config, "-queryfile", query_file,
                                   "-out", reply_file], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            if made.returncode != 0:
                sys.stderr.write(made.stderr.decode(errors="replace"))
                self.send_error(400, "not a time-stamp request")
                return
            with open(reply_file, "rb") as reply_in:
                reply = reply_in.read()
        with open(os.path.join(self.folder, "requests"), "a") as log:
            log.write(f"{self.path} {len(query)} bytes\n")
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, format, *args):
        sys.stderr.write("timestamp_server: " + (format % args) + "\n")


def main():
    folder = os.path.abspath(sys.argv[1])
    Handler.config = make_authority(folder)
    Handler.folder = folder
    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
