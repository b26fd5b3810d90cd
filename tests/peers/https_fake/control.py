"""The tests' side door, under /__control (JSON in, JSON out):

  GET  /__control/requests[?route=R]    requests received so far (never the control ones), each
                                        with "in_flight": the requests in flight when it came
  GET  /__control/concurrency           {"most": the most requests in flight at once since the start or reset}
  POST /__control/reset                 forget requests and faults
  POST /__control/fault                 switch a failure on (see faults.py)
  POST /__control/faults/clear          switch every failure off
  POST /__control/baidu/code            {"code": C}: C becomes a valid authorization code
  POST /__control/baidu/token           a fresh valid token pair, as the token endpoint gives it
  POST /__control/baidu/expire          {"access_token": T} or {}: T (or every token) stops working
  POST /__control/baidu/seed            {"path": P, "content_b64": B}: put a file on the netdisk -> {"fs_id"}
  POST /__control/baidu/seed_many       {"files": [{"path", "content_b64"}, ...]} -> {"fs_ids": [...]}
  POST /__control/baidu/alter           {"path": P, "content_b64": B}: new bytes, same fs_id (a damaged copy)
  POST /__control/baidu/delete          {"path": P}: the file is gone from the netdisk
  GET  /__control/baidu/file?path=P     the bytes of a netdisk file (404 when absent)
  GET  /__control/baidu/files           every netdisk file: path, size, md5, fs_id
  GET  /__control/baidu/uploads         upload sessions: uploadid, path, size, block_list, parts received
  POST /__control/update                the update server's release (routes_update.py)
  /__control/dingtalk/...               the DingTalk account (routes_dingtalk_control.py)
"""

import base64
import json

import routes_dingtalk_control
from httpbits import Response, md5_hex, plain_json


def _body(request):
    return json.loads(request.body.decode("utf-8")) if request.body else {}


def _requests(request, state):
    route = request.query.get("route")
    with state.lock:
        entries = [e for e in state.requests if route is None or e.get("route") == route]
    return plain_json({"requests": entries})


def _reset(request, state):
    with state.lock:
        state.requests.clear()
        state.faults.clear()
        state.most_in_flight = state.in_flight
    return plain_json({"ok": True})


def _concurrency(request, state):
    with state.lock:
        return plain_json({"most": state.most_in_flight})


def _fault(request, state):
    state.add_fault(_body(request))
    return plain_json({"ok": True})


def _clear_faults(request, state):
    with state.lock:
        state.faults.clear()
    return plain_json({"ok": True})


def _code(request, state):
    with state.lock:
        state.baidu.codes.add(_body(request)["code"])
    return plain_json({"ok": True})


def _token(request, state):
    with state.lock:
        return plain_json(state.baidu.issue_tokens())


def _expire(request, state):
    token = _body(request).get("access_token")
    with state.lock:
        if token:
            state.baidu.access_tokens.discard(token)
        else:
            state.baidu.access_tokens.clear()
    return plain_json({"ok": True})


def _seed(request, state):
    body = _body(request)
    with state.lock:
        fs_id = state.baidu.store_file(body["path"], base64.b64decode(body.get("content_b64", "")))
    return plain_json({"fs_id": fs_id})


def _seed_many(request, state):
    files = _body(request)["files"]
    with state.lock:
        ids = [state.baidu.store_file(f["path"], base64.b64decode(f.get("content_b64", ""))) for f in files]
    return plain_json({"fs_ids": ids})


def _alter(request, state):
    body = _body(request)
    with state.lock:
        entry = state.baidu.files.get(body["path"])
        if entry is None:
            return plain_json({"error": "no such file"}, 404)
        entry["data"] = base64.b64decode(body.get("content_b64", ""))
    return plain_json({"ok": True})


def _delete(request, state):
    with state.lock:
        found = state.baidu.delete_file(_body(request)["path"])
    return plain_json({"ok": True}) if found else plain_json({"error": "no such file"}, 404)


def _file(request, state):
    with state.lock:
        entry = state.baidu.files.get(request.query.get("path", ""))
    if entry is None:
        return plain_json({"error": "no such file"}, 404)
    return Response(200, entry["data"], content_type="application/octet-stream")


def _files(request, state):
    with state.lock:
        files = [{"path": path, "size": len(e["data"]), "md5": md5_hex(e["data"]), "fs_id": e["fs_id"]}
                 for path, e in state.baidu.files.items()]
    return plain_json({"files": files})


def _uploads(request, state):
    with state.lock:
        uploads = [{"uploadid": uid, "path": u["path"], "size": u["size"], "block_list": u["block_list"],
                    "parts": sorted(u["parts"])} for uid, u in state.baidu.uploads.items()]
    return plain_json({"uploads": uploads})


_HANDLERS = {
    ("GET", "/__control/requests"): _requests,
    ("POST", "/__control/reset"): _reset,
    ("GET", "/__control/concurrency"): _concurrency,
    ("POST", "/__control/fault"): _fault,
    ("POST", "/__control/faults/clear"): _clear_faults,
    ("POST", "/__control/baidu/code"): _code,
    ("POST", "/__control/baidu/token"): _token,
    ("POST", "/__control/baidu/expire"): _expire,
    ("POST", "/__control/baidu/seed"): _seed,
    ("POST", "/__control/baidu/seed_many"): _seed_many,
    ("POST", "/__control/baidu/alter"): _alter,
    ("POST", "/__control/baidu/delete"): _delete,
    ("GET", "/__control/baidu/file"): _file,
    ("GET", "/__control/baidu/files"): _files,
    ("GET", "/__control/baidu/uploads"): _uploads,
    **routes_dingtalk_control.HANDLERS,
}


def add_handlers(handlers):
    """Control calls of another part of the fake: {(method, path): handler(request, state)}."""
    _HANDLERS.update(handlers)


def _dispatch(request):
    handler = _HANDLERS.get((request.method, request.path))
    if handler is None:
        return plain_json({"error": "unknown control call"}, 404)
    try:
        return handler(request, request.state)
    except (KeyError, ValueError) as error:
        return plain_json({"error": "bad control call: %s" % error}, 400)


ROUTES = [("control", lambda method, path, query: path.startswith("/__control/"), _dispatch)]
