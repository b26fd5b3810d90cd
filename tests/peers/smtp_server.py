#!/usr/bin/python3
"""A real SMTP server on loopback for the notice tests (aiosmtpd).

Listens on a free port of 127.0.0.1, prints the port on the first line of stdout, and serves
until terminated. Makes its own test CA (ca.pem in --dir, see https_fake/certs.py). Security:
  starttls   plain port, STARTTLS offered and required before anything else
  ssl        TLS from the first byte (port 465 style)
  none       no TLS at all
With --user and --password a login (AUTH PLAIN or LOGIN) is required before MAIL. Each mail
taken is written to <dir>/mails/<n>.json: {"from", "to": [...], "login", "data_b64"}.
"""

import argparse
import asyncio
import base64
import json
import os
import signal
import ssl
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "https_fake"))

import certs  # noqa: E402
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword  # noqa: E402


class Recorder:
    def __init__(self, folder):
        self.folder = os.path.join(folder, "mails")
        os.makedirs(self.folder, exist_ok=True)
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        data = getattr(session, "auth_data", None)
        login = data.decode("utf-8", "replace") if isinstance(data, bytes) else None
        entry = {"from": envelope.mail_from, "to": envelope.rcpt_tos, "login": login,
                 "data_b64": base64.b64encode(envelope.original_content or envelope.content).decode("ascii")}
        path = os.path.join(self.folder, "%d.json" % self.count)
        with open(path + ".part", "w", encoding="utf-8") as out:
            json.dump(entry, out)
        os.replace(path + ".part", path)
        return "250 OK queued as %d" % self.count


def authenticator(user, password):
    def check(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode("utf-8") == user
              and auth_data.password.decode("utf-8") == password)
        return AuthResult(success=ok, handled=False, auth_data=auth_data.login if ok else None)
    return check


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dir", required=True)
    parser.add_argument("--security", choices=["starttls", "ssl", "none"], default="starttls")
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    args = parser.parse_args()
    _, server_pem, server_key = certs.make_certificates(args.dir)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(server_pem, server_key)
    recorder = Recorder(args.dir)
    login = bool(args.user)

    def factory():
        return SMTP(recorder, hostname="localhost", enable_SMTPUTF8=True,
                    tls_context=context if args.security == "starttls" else None,
                    require_starttls=args.security == "starttls",
                    authenticator=authenticator(args.user, args.password) if login else None,
                    auth_required=login, auth_require_tls=args.security == "starttls")

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        factory, host="127.0.0.1", port=0, ssl=context if args.security == "ssl" else None))
    print(server.sockets[0].getsockname()[1], flush=True)
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.run_forever()
    server.close()


if __name__ == "__main__":
    main()
