#!/usr/bin/python3
"""A loopback proxy for the FTP control connection that injects faults, for the fault tests.

Prints its port on the first line of stdout, then serves until it is terminated. Only the
control connection passes through it: the data connections go straight to the server,
since curl connects to the control connection's address with the port of the PASV/EPSV
answer. Every event is logged to stderr, one line each.

The control file (--control, JSON, read again for every new connection and every command)
says where the server is and which faults to make:
  {"upstream": 2121,                      the server's port on 127.0.0.1
   "replies": {"APPE": "552 Disk full."},  commands answered by the proxy, not forwarded
   "pass_first": {"STOR": 1},              how many of that command pass before the reply
   "once": {"CWD a/b": "550 Not yet."},    a whole command line answered by the proxy the
                                           first time it comes, forwarded after that
   "reply_at": {"RNTO": {"3": "550 ..."}}, the nth command of that verb answered by the proxy
   "reset_at": {"SIZE": 3},                the connection is reset (TCP reset on both sides)
                                           instead of forwarding the 3rd SIZE; "RESET at SIZE"
   "kill_appe": {"pid": 123, "nth": 2},    when the server accepts the nth APPE (150), its
                                           process is killed (SIGKILL) before the 150 reaches
                                           the client, which then sends the part's bytes into a
                                           dead connection; "KILLED" is logged
   "final_replies": {"APPE": {"reply": "550 Virus found.", "name": "a.jpg"}},
                                           the server's final word on a transfer of that verb
                                           whose argument holds the name (226 once the data went
                                           through) reaches the client as the reply instead;
                                           "FINAL <verb> <reply>" is logged
   "reset_in_handshake": true}            the first bytes the client sends after AUTH (its TLS
                                           ClientHello) get a connection reset; "RESET in
                                           handshake" is logged
--fault-rate P with --seed S resets a connection (TCP reset on both sides) instead of
forwarding a command, with probability P per command, from a seeded random stream.
Every command that passes that draw is logged as "SEEN <verb> <count>".
"""

import argparse
import json
import os
import random
import signal
import socket
import struct
import sys
import threading


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--control", required=True)
    parser.add_argument("--fault-rate", type=float, default=0.0)
    parser.add_argument("--seed", type=int, default=1)
    return parser.parse_args()


def log(text):
    sys.stderr.write(text + "\n")
    sys.stderr.flush()


def reset(sock):
    try:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except OSError:
        pass
    try:
        sock.close()
    except OSError:
        pass


class Proxy:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.random = random.Random(args.seed)
        self.counts = {}
        self.answered_once = set()

    def control(self):
        try:
            with open(self.args.control, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def count(self, verb):
        with self.lock:
            self.counts[verb] = self.counts.get(verb, 0) + 1
            return self.counts[verb]

    def first_time(self, text):
        with self.lock:
            if text in self.answered_once:
                return False
            self.answered_once.add(text)
            return True

    def fault_now(self):
        if self.args.fault_rate <= 0:
            return False
        with self.lock:
            return self.random.random() < self.args.fault_rate

    def serve(self, client):
        upstream_port = self.control().get("upstream", 0)
        try:
            server = socket.create_connection(("127.0.0.1", upstream_port), timeout=5)
            server.settimeout(None)
        except OSError as err:
            log("UPSTREAM DOWN %s" % err)
            reset(client)
            return
        state = {"kill_pid": None, "final": None, "handshake": False, "raw": False}
        threading.Thread(target=self.pump_replies, args=(server, client, state), daemon=True).start()
        self.pump_commands(client, server, state)

    def pump_commands(self, client, server, state):
        buffer = b""
        try:
            while True:
                data = client.recv(65536)
                if not data:
                    break
                if state["handshake"]:
                    log("RESET in handshake")
                    break
                if state["raw"]:
                    server.sendall(data)
                    continue
                buffer += data
                while b"\n" in buffer:
                    line, buffer = buffer.split(b"\n", 1)
                    if not self.forward_command(line + b"\n", client, server, state):
                        return
        except OSError:
            pass
        reset(server)
        reset(client)

    def forward_command(self, line, client, server, state):
        verb = line.split(b" ", 1)[0].strip().upper().decode("ascii", "replace")
        if self.fault_now():
            log("RESET at %s" % verb)
            reset(client)
            reset(server)
            return False
        rules = self.control()
        seen = self.count(verb)
        log("SEEN %s %d" % (verb, seen))
        if rules.get("reset_at", {}).get(verb) == seen:
            log("RESET at %s" % verb)
            reset(client)
            reset(server)
            return False
        text = line.rstrip(b"\r\n").decode("utf-8", "replace")
        once = rules.get("once", {}).get(text)
        if once and self.first_time(text):
            log("REPLIED %s %s" % (verb, once))
            client.sendall(once.encode("utf-8") + b"\r\n")
            return True
        reply = rules.get("reply_at", {}).get(verb, {}).get(str(seen))
        if not reply and seen > rules.get("pass_first", {}).get(verb, 0):
            reply = rules.get("replies", {}).get(verb)
        if reply:
            log("REPLIED %s %s" % (verb, reply))
            client.sendall(reply.encode("utf-8") + b"\r\n")
            return True
        kill = rules.get("kill_appe")
        if verb == "APPE" and kill and seen == kill.get("nth"):
            state["kill_pid"] = kill.get("pid")
        final = rules.get("final_replies", {}).get(verb)
        if final and final.get("name", "").encode("utf-8") in line:
            state["final"] = (verb, final.get("reply", "550 Refused.").encode("utf-8"))
        if verb == "AUTH":
            # From here on the connection speaks TLS: bytes pass as they come.
            state["raw"] = True
            state["handshake"] = bool(rules.get("reset_in_handshake"))
        server.sendall(line)
        return True

    @staticmethod
    def replace_final(data, state):
        verb, reply = state["final"]
        lines = data.split(b"\r\n")
        for i, line in enumerate(lines):
            if line.startswith(b"226") or line.startswith(b"250"):
                lines[i] = reply
                state["final"] = None
                log("FINAL %s %s" % (verb, reply.decode("utf-8", "replace")))
                break
        return b"\r\n".join(lines)

    def pump_replies(self, server, client, state):
        try:
            while True:
                data = server.recv(65536)
                if not data:
                    break
                pid = state["kill_pid"]
                if pid and (data.startswith(b"150") or data.startswith(b"125")):
                    state["kill_pid"] = None
                    os.kill(pid, signal.SIGKILL)
                    log("KILLED %d" % pid)
                if state["final"]:
                    data = self.replace_final(data, state)
                client.sendall(data)
        except OSError:
            pass
        reset(client)
        reset(server)


def main():
    args = parse_args()
    proxy = Proxy(args)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    print(listener.getsockname()[1], flush=True)
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    while True:
        client, _ = listener.accept()
        threading.Thread(target=proxy.serve, args=(client,), daemon=True).start()


if __name__ == "__main__":
    main()
