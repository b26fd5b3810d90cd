"""DingTalk multipart upload: init (storage 1.0) -> query (signed object storage URLs, at
most 30 part numbers per call, each signature valid 900 s) -> PUT of each part to object
storage -> commit (storage 2.0), which assembles the parts into a file of the folder.

Object storage accepts a part only with exactly the headers it signed for that part and
no Content-Type at all (the signature covers an empty type): anything else is a 403
SignatureDoesNotMatch XML answer that quotes the signature it was given, as the real one
does. Part uploads must announce their length (no chunked bodies).

Route-specific fault kinds: dingtalk_query "fewer_infos" (the last element left out),
"incomplete_infos" (the first element without its Authorization) and "reversed_infos"
(the elements in reverse order: each still names its partNumber, as the service does)."""

import os
import re

from routes_dingtalk_account import dentry_view
from routes_dingtalk_common import (api_error, body_dict, checked, dingtalk_json, json_body, oss_error, token_error,
                                    union_error)
from httpbits import Response, md5_hex, request_host

PARTS_PER_QUERY = 30
MAX_PARTS = 10000
MIN_PART = 100 * 1024
BAD_NAME = re.compile(r'[\t*"<>|/\\]')
INIT = re.compile(r"/v1\.0/storage/spaces/([^/]+)/files/multiPartUploadInfos/init")
COMMIT = re.compile(r"/v2\.0/storage/spaces/files/([^/]+)/commit")
PART = re.compile(r"/oss/yundisk0/([^/]+)")


def _init(request):
    error = checked(request, token_error, union_error)
    if error:
        return error
    space_id = INIT.fullmatch(request.path).group(1)
    option = (body_dict(request) or {}).get("option") or {}
    check = option.get("preCheckParam") or {}
    if option.get("storageDriver") != "DINGTALK":
        return api_error("paramError.storageDriver", "storageDriver is invalid")
    name, size, md5 = check.get("name"), check.get("size"), check.get("md5")
    if not isinstance(size, int) or isinstance(size, bool) or size < 0:
        return api_error("paramError", "size is invalid")
    if not isinstance(md5, str) or not re.fullmatch(r"[0-9a-f]{32}", md5):
        return api_error("paramError", "md5 is invalid")
    if not isinstance(name, str) or not name.strip() or BAD_NAME.search(name) or name.endswith("."):
        return api_error("dentryNameIllegal", "dentry name is illegal")
    account = request.state.dingtalk
    with request.state.lock:
        if account.space(space_id) is None:
            return api_error("spaceNotExist", "space not exist", 404)
        parent = account.dentries.get(str(check.get("parentId")))
        if parent is None or parent["type"] != "FOLDER" or parent["spaceId"] != space_id:
            return api_error("dentryNotExist", "dentry not exist", 404)
        key = "xhy89" + os.urandom(10).hex()
        account.uploads[key] = {"space_id": space_id, "parent_id": parent["id"], "name": name, "size": size,
                                "md5": md5, "oss_id": os.urandom(16).hex().upper(), "parts": {}, "done": False}
    return dingtalk_json({"uploadKey": key, "storageDriver": "DINGTALK"})


def _numbers(value):
    if not isinstance(value, list) or len(value) > PARTS_PER_QUERY:
        return None
    if not all(isinstance(n, int) and not isinstance(n, bool) and 1 <= n <= MAX_PARTS for n in value):
        return None
    return value


def _query(request):
    error = checked(request, token_error, union_error)
    if error:
        return error
    body = body_dict(request) or {}
    numbers = _numbers(body.get("partNumbers"))
    if numbers is None:
        return api_error("paramError.partNumbers", "partNumbers is invalid (at most %d)" % PARTS_PER_QUERY)
    account, key = request.state.dingtalk, body.get("uploadKey")
    with request.state.lock:
        upload = account.uploads.get(key)
        if upload is None or upload["done"]:
            return api_error("paramError.uploadKey", "uploadKey is invalid")
        infos = [{"partNumber": n, "headerSignatureInfo": {
            "resourceUrls": ["https://%s/oss/yundisk0/%s?partNumber=%d&uploadId=%s"
                             % (request_host(request), key, n, upload["oss_id"])],
            "headers": account.sign(key, n), "expirationSeconds": account.signature_seconds,
            "region": "ZHANGJIAKOU", "internalResourceUrls": []}} for n in numbers]
    kind = request.fault.kind if request.fault else None
    if kind == "fewer_infos" and infos:
        infos = infos[:-1]
    if kind == "incomplete_infos" and infos:
        del infos[0]["headerSignatureInfo"]["headers"]["Authorization"]
    if kind == "reversed_infos":
        infos.reverse()
    return dingtalk_json({"multipartHeaderSignatureInfos": infos})


def _signature_refused(request, code):
    sent = (request.header("Authorization") or "").rpartition(":")[2]
    message = {"SignatureDoesNotMatch": "The request signature we calculated does not match the signature you "
                                        "provided. Check your key and signing method.",
               "AccessDenied": "Request has expired."}[code]
    return oss_error(code, message, 403, "<SignatureProvided>%s</SignatureProvided>" % sent)


def _put_part(request):
    key = PART.fullmatch(request.path).group(1)
    if request.chunked:
        return oss_error("MissingContentLength", "You must provide the Content-Length HTTP header.", 411)
    account = request.state.dingtalk
    with request.state.lock:
        upload = account.uploads.get(key)
        if upload is None or upload["done"] or request.query.get("uploadId") != upload["oss_id"]:
            return oss_error("NoSuchUpload", "The specified upload does not exist.", 404)
        number = int(request.query.get("partNumber") or 0)
        headers = {k.lower(): v for k, v in request.headers}
        refused = "SignatureDoesNotMatch" if "content-type" in headers else \
            account.signature_error(key, number, headers)
        if refused:
            return _signature_refused(request, refused)
        upload["parts"][number] = request.body
    return Response(200, b"", content_type=None,
                    headers=[("ETag", '"%s"' % md5_hex(request.body).upper()), ("Server", "AliyunOSS"),
                             ("x-oss-request-id", os.urandom(12).hex().upper())])


def _assemble(upload, size):
    """The file's bytes, or an error answer when the parts do not make it."""
    parts = upload["parts"]
    count = max(parts) if parts else 0
    if any(n not in parts for n in range(1, count + 1)):
        return api_error("dentryUploadError", "part missing")
    if any(len(parts[n]) < MIN_PART for n in range(1, count)):
        return api_error("dentryUploadError", "EntityTooSmall")
    data = b"".join(parts[n] for n in range(1, count + 1))
    if len(data) != size or len(data) != upload["size"]:
        return api_error("dentryUploadError", "size mismatch")
    if md5_hex(data) != upload["md5"]:
        return api_error("dentryUploadError", "md5 mismatch")
    return data


def _commit(request):
    error = checked(request, token_error, union_error)
    if error:
        return error
    if json_body(request) is None:
        return api_error("paramError", "body is not JSON")
    body = body_dict(request) or {}
    option, name = body.get("option") or {}, body.get("name")
    account = request.state.dingtalk
    with request.state.lock:
        folder = account.folder_by_uuid(COMMIT.fullmatch(request.path).group(1))
        upload = account.uploads.get(body.get("uploadKey"))
        if folder is None:
            return api_error("paramError.parentDentryUuid", "parentDentryUuid is invalid")
        if upload is None or upload["done"] or upload["parent_id"] != folder["id"]:
            return api_error("paramError.uploadKey", "uploadKey is invalid")
        if not isinstance(name, str) or not name.strip() or BAD_NAME.search(name):
            return api_error("paramError.name", "name is invalid")
        data = _assemble(upload, option.get("size"))
        if not isinstance(data, bytes):
            return data
        if option.get("conflictStrategy") != "OVERWRITE" and account.child(folder["spaceId"], folder["id"], name,
                                                                           "FILE"):
            return api_error("dentryNameConflict", "dentry name conflict")
        entry = account.put_file(folder["spaceId"], folder["id"], name, data)
        upload["done"] = True
        return dingtalk_json({"dentry": dict(dentry_view(entry), category="OTHER")})


def _matches(method, pattern):
    return lambda m, p, q: m == method and pattern.fullmatch(p) is not None


ROUTES = [
    ("dingtalk_init", _matches("POST", INIT), _init),
    ("dingtalk_query", lambda m, p, q: m == "POST" and p == "/v1.0/storage/spaces/files/multiPartUploadInfos/query",
     _query),
    ("oss_part", _matches("PUT", PART), _put_part),
    ("dingtalk_commit", _matches("POST", COMMIT), _commit),
]
