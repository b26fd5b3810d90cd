"""The maker's update server: update information and the upgrader.

  GET /down/upload/soft/x64/<version>/c/clt.ini              the update information (JSON)
  GET /down/upload/soft/x64/<version>/c/cltupdate[.exe]      the upgrader
  GET /down/upload/soft/x64/<version>/c/cltupdate[.exe].sig  its detached signature

A release that was never set answers 404 everywhere. Set it with
  POST /__control/update   {"info": text, "program_b64": B, "signature_b64": B}
(each field optional; a missing one keeps its value). Failures (hang, truncate, status, drop)
come from faults.py on the routes "update_info", "update_program" and "update_signature".
"""

import base64
import json
import re

from httpbits import Response, plain_json

_PREFIX = re.compile(r"^/down/upload/soft/x64/[0-9.]+/c/")


class UpdateRelease:
    def __init__(self):
        self.info = None          # text of clt.ini
        self.program = None       # bytes of the upgrader
        self.signature = None     # bytes of its signature


def _release(state):
    with state.lock:
        if not hasattr(state, "update"):
            state.update = UpdateRelease()
        return state.update


def _answer(data, content_type):
    if data is None:
        return Response(404, b"<html><body>404 Not Found</body></html>", content_type="text/html")
    return Response(200, data, content_type=content_type)


def _info(request):
    info = _release(request.state).info
    return _answer(None if info is None else info.encode("utf-8"), "text/plain; charset=UTF-8")


def _program(request):
    return _answer(_release(request.state).program, "application/octet-stream")


def _signature(request):
    return _answer(_release(request.state).signature, "application/octet-stream")


def _set_release(request, state):
    body = json.loads(request.body.decode("utf-8")) if request.body else {}
    release = _release(state)
    with state.lock:
        if "info" in body:
            release.info = body["info"]
        if "program_b64" in body:
            release.program = base64.b64decode(body["program_b64"])
        if "signature_b64" in body:
            release.signature = base64.b64decode(body["signature_b64"])
    return plain_json({"ok": True})


def _matches(suffix_pattern):
    pattern = re.compile(suffix_pattern)
    return lambda method, path, query: method == "GET" and bool(_PREFIX.match(path)) and bool(
        pattern.fullmatch(_PREFIX.sub("", path)))


CONTROL = {("POST", "/__control/update"): _set_release}

ROUTES = [
    ("update_info", _matches(r"clt\.ini"), _info),
    ("update_signature", _matches(r"cltupdate(\.exe)?\.sig"), _signature),
    ("update_program", _matches(r"cltupdate(\.exe)?"), _program),
]
