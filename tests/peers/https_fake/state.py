"""What the fake remembers: the requests it received, the failures it was told to
produce, the Baidu account (codes, tokens, files, upload sessions) and the DingTalk one
(routes_dingtalk_account.py)."""

import base64
import os
import random
import threading
import time

from routes_dingtalk_account import DingtalkAccount


def big_request_id():
    """Baidu's request ids are often beyond 2^53."""
    return random.randint(2 ** 60, 2 ** 63 - 1)


class Fault:
    """One failure to produce on a route, `times` times (-1: until cleared), after letting
    the first `skip` requests of the route pass (a later page of a listing)."""

    def __init__(self, options):
        self.route = options.get("route", "*")
        self.kind = options["kind"]
        self.times = int(options.get("times", 1))
        self.skip = int(options.get("skip", 0))
        self.params = options


class BaiduAccount:
    def __init__(self, app_key, secret_key, download_ua):
        self.app_key = app_key
        self.secret_key = secret_key
        self.download_ua = download_ua
        self.codes = set()            # authorization codes not yet redeemed
        self.access_tokens = set()    # valid access tokens
        self.refresh_tokens = set()   # refresh tokens not yet used
        self.files = {}               # path -> {"data", "fs_id", "ctime"}
        self.paths_by_id = {}         # fs_id -> path, so a metadata call does not scan every file
        self.uploads = {}             # uploadid -> {"path", "size", "block_list", "parts": {seq: data}}
        self.next_fs_id = random.randint(2 * 10 ** 14, 9 * 10 ** 14)

    def issue_tokens(self):
        access = "121.%s.%s.%s" % (os.urandom(16).hex(), _b64(30), _b64(4))
        refresh = "122.%s.%s.%s" % (os.urandom(16).hex(), _b64(30), _b64(4))
        self.access_tokens.add(access)
        self.refresh_tokens.add(refresh)
        return {"expires_in": 2592000, "refresh_token": refresh, "access_token": access,
                "session_secret": "", "session_key": "", "scope": "basic netdisk"}

    def store_file(self, path, data):
        fs_id = self.new_fs_id()  # an overwritten file is a new file
        self.delete_file(path)
        self.files[path] = {"data": data, "fs_id": fs_id, "ctime": int(time.time())}
        self.paths_by_id[fs_id] = path
        return fs_id

    def delete_file(self, path):
        entry = self.files.pop(path, None)
        if entry is not None:
            self.paths_by_id.pop(entry["fs_id"], None)
        return entry is not None

    def file_by_id(self, fs_id):
        path = self.paths_by_id.get(fs_id)
        return (path, self.files[path]) if path is not None else (None, None)

    def new_upload_id(self):
        raw = "127.0.0.1:%d:%d" % (int(time.time()), random.randint(10 ** 18, 10 ** 19 - 1))
        return "N1-" + base64.b64encode(raw.encode("ascii")).decode("ascii")

    def new_fs_id(self):
        self.next_fs_id += random.randint(1, 10 ** 6)
        return self.next_fs_id


def _b64(length):
    return base64.urlsafe_b64encode(os.urandom(length)).decode("ascii").rstrip("=")[:length]


class State:
    def __init__(self, app_key, secret_key, download_ua):
        self.lock = threading.RLock()
        self.requests = []
        self.faults = []
        self.baidu = BaiduAccount(app_key, secret_key, download_ua)
        self.dingtalk = DingtalkAccount()
        self.stopping = threading.Event()
        self.gathering = threading.Condition(threading.Lock())
        self.in_flight = 0           # requests being answered now (never the control ones)
        self.most_in_flight = 0

    def begin_request(self):
        """The number of requests in flight with this one."""
        with self.lock:
            self.in_flight += 1
            self.most_in_flight = max(self.most_in_flight, self.in_flight)
            return self.in_flight

    def end_request(self):
        with self.lock:
            self.in_flight -= 1

    def record(self, entry):
        with self.lock:
            self.requests.append(entry)

    def add_fault(self, options):
        with self.lock:
            self.faults.append(Fault(options))

    def take_fault(self, route):
        """The first fault for the route (or for any route), used up once."""
        with self.lock:
            for fault in self.faults:
                if fault.route in (route, "*"):
                    if fault.skip > 0:
                        fault.skip -= 1
                        return None
                    if fault.times > 0:
                        fault.times -= 1
                        if fault.times == 0:
                            self.faults.remove(fault)
                    return fault
        return None
