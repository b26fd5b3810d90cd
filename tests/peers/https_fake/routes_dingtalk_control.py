"""The DingTalk part of the tests' side door (see control.py), JSON in, JSON out:

  POST /__control/dingtalk/token            a valid access token -> {"accessToken"}
  POST /__control/dingtalk/expire           every token stops working
  POST /__control/dingtalk/user             {"userid", "unionid"}: a staff member
  POST /__control/dingtalk/space            {"name"}: a space -> {"spaceId"}
  POST /__control/dingtalk/folder           {"space_id", "name"}: a folder at the root -> {"id", "uuid"}
  POST /__control/dingtalk/seed             {"space_id", "parent_id", "name", "content_b64"} -> {"id"}
  POST /__control/dingtalk/seed_many        {"space_id", "parent_id", "prefix", "count", "size"}: files
                                            prefix0 .. prefix<count-1>, each of "size" bytes
  POST /__control/dingtalk/seed_files       {"space_id", "parent_id", "files": [{"name", "content_b64"}]} -> {"ids"}
  POST /__control/dingtalk/alter            {"id", "content_b64"}: new bytes in the same dentry (a damaged copy)
  POST /__control/dingtalk/delete           {"id"}: the dentry is gone
  POST /__control/dingtalk/signing          {"seconds"}: lifetime of later signatures
  GET  /__control/dingtalk/spaces           every space, in creation order
  GET  /__control/dingtalk/files            every file: id, space_id, parent_id, name, size, md5
  GET  /__control/dingtalk/file?id=ID       the bytes of a file (404 when absent)
"""

import base64

from httpbits import Response, md5_hex, plain_json


def _token(body, state):
    return plain_json({"accessToken": state.dingtalk.issue_token()})


def _expire(body, state):
    state.dingtalk.expire_tokens()
    return plain_json({"ok": True})


def _user(body, state):
    state.dingtalk.users[body["userid"]] = body["unionid"]
    return plain_json({"ok": True})


def _space(body, state):
    return plain_json({"spaceId": state.dingtalk.add_space(body["name"])["spaceId"]})


def _folder(body, state):
    folder = state.dingtalk.add_folder(body["space_id"], "0", body["name"])
    return plain_json({"id": folder["id"], "uuid": folder["uuid"]})


def _seed(body, state):
    data = base64.b64decode(body.get("content_b64", ""))
    return plain_json({"id": state.dingtalk.put_file(body["space_id"], body["parent_id"], body["name"], data)["id"]})


def _seed_many(body, state):
    account, size = state.dingtalk, int(body.get("size", 1))
    for n in range(int(body["count"])):
        account.new_file(body["space_id"], body["parent_id"], "%s%d" % (body["prefix"], n), bytes([n % 251]) * size)
    return plain_json({"ok": True})


def _seed_files(body, state):
    account = state.dingtalk
    ids = [account.put_file(body["space_id"], body["parent_id"], f["name"],
                            base64.b64decode(f.get("content_b64", "")))["id"] for f in body["files"]]
    return plain_json({"ids": ids})


def _alter(body, state):
    entry = state.dingtalk.dentries.get(body["id"])
    if entry is None or entry["type"] != "FILE":
        return plain_json({"error": "no such file"}, 404)
    data = base64.b64decode(body.get("content_b64", ""))
    entry.update({"data": data, "size": len(data)})
    return plain_json({"ok": True})


def _delete(body, state):
    if not state.dingtalk.remove(body["id"]):
        return plain_json({"error": "no such dentry"}, 404)
    return plain_json({"ok": True})


def _signing(body, state):
    state.dingtalk.signature_seconds = int(body["seconds"])
    return plain_json({"ok": True})


def _spaces(body, state):
    return plain_json({"spaces": list(state.dingtalk.spaces)})


def _files(body, state):
    files = [{"id": d["id"], "space_id": d["spaceId"], "parent_id": d["parentId"], "name": d["name"],
              "size": len(d["data"]), "md5": md5_hex(d["data"]), "version": d["version"]}
             for d in state.dingtalk.dentries.values() if d["type"] == "FILE"]
    return plain_json({"files": files})


def file_bytes(request, state):
    with state.lock:
        entry = state.dingtalk.dentries.get(request.query.get("id", ""))
        data = entry.get("data") if entry else None
    if data is None:
        return plain_json({"error": "no such file"}, 404)
    return Response(200, data, content_type="application/octet-stream")


def _locked(handler):
    def handle(request, state):
        import json
        body = json.loads(request.body.decode("utf-8")) if request.body else {}
        with state.lock:
            return handler(body, state)
    return handle


HANDLERS = {
    ("POST", "/__control/dingtalk/token"): _locked(_token),
    ("POST", "/__control/dingtalk/expire"): _locked(_expire),
    ("POST", "/__control/dingtalk/user"): _locked(_user),
    ("POST", "/__control/dingtalk/space"): _locked(_space),
    ("POST", "/__control/dingtalk/folder"): _locked(_folder),
    ("POST", "/__control/dingtalk/seed"): _locked(_seed),
    ("POST", "/__control/dingtalk/seed_many"): _locked(_seed_many),
    ("POST", "/__control/dingtalk/seed_files"): _locked(_seed_files),
    ("POST", "/__control/dingtalk/alter"): _locked(_alter),
    ("POST", "/__control/dingtalk/delete"): _locked(_delete),
    ("POST", "/__control/dingtalk/signing"): _locked(_signing),
    ("GET", "/__control/dingtalk/spaces"): _locked(_spaces),
    ("GET", "/__control/dingtalk/files"): _locked(_files),
    ("GET", "/__control/dingtalk/file"): file_bytes,
}
