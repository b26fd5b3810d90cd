"""Reading DingTalk storage back: the folder listing (at most 50 dentries per page, a
nextToken until the last page), the download information of a file (a signed object
storage URL with its headers) and the download itself, served only with exactly those
headers.

A listing of a space's root (parentId "0") is the route dingtalk_root_list, any other
folder's dingtalk_list: the same call, counted apart.

Route-specific fault kinds: dingtalk_list and dingtalk_root_list "endless" (every page
says there is another, and lists nothing new)."""

import os
import re

from httpbits import Response, md5_hex, request_host
from routes_dingtalk_account import dentry_view
from routes_dingtalk_common import (api_error, body_dict, checked, dingtalk_json, oss_error, page_offset, page_token,
                                    token_error, union_error)

PAGE_MAX = 50
LIST = re.compile(r"/v1\.0/storage/spaces/([^/]+)/dentries")
INFO = re.compile(r"/v1\.0/storage/spaces/([^/]+)/dentries/([^/]+)/downloadInfos/query")
DOWNLOAD = re.compile(r"/oss/download/([^/]+)")


def _list(request):
    error = checked(request, token_error, union_error)
    if error:
        return error
    space_id, query = LIST.fullmatch(request.path).group(1), request.query
    size = int(query.get("maxResults") or PAGE_MAX)
    if size > PAGE_MAX or size < 1:
        return api_error("paramError", "maxResults is invalid")
    account = request.state.dingtalk
    with request.state.lock:
        if account.space(space_id) is None:
            return api_error("spaceNotExist", "space not exist", 404)
        children = sorted(account.children(space_id, query.get("parentId", "0")), key=lambda d: int(d["id"]))
        if request.fault and request.fault.kind == "endless":
            return dingtalk_json({"dentries": [dentry_view(d) for d in children[:size]],
                                  "nextToken": os.urandom(8).hex()})
        scope = "dentries:" + query.get("parentId", "0")
        start = page_offset(scope, query.get("nextToken"))
        if start is None:
            return api_error("paramError", "nextToken is invalid")
        page = [dentry_view(d) for d in children[start:start + size]]
    more = start + size < len(children)
    answer = {"dentries": page}
    if more:
        answer["nextToken"] = page_token(scope, start + size)
    return dingtalk_json(answer)


def _info(request):
    error = checked(request, token_error, union_error)
    if error:
        return error
    space_id, dentry_id = INFO.fullmatch(request.path).groups()
    if body_dict(request) is None and request.body:
        return api_error("paramError", "body is not JSON")
    account = request.state.dingtalk
    with request.state.lock:
        entry = account.dentries.get(dentry_id)
        if entry is None or entry["spaceId"] != space_id or entry["type"] != "FILE":
            return api_error("dentryNotExist", "dentry not exist", 404)
        headers = account.sign("download", dentry_id)
        seconds = account.signature_seconds
    url = "https://%s/oss/download/%s?Expires=%d" % (request_host(request), dentry_id, seconds)
    return dingtalk_json({"protocol": "HEADER_SIGNATURE", "headerSignatureInfo": {
        "resourceUrls": [url], "headers": headers, "expirationSeconds": seconds, "region": "ZHANGJIAKOU"}})


def _download(request):
    dentry_id = DOWNLOAD.fullmatch(request.path).group(1)
    account = request.state.dingtalk
    with request.state.lock:
        entry = account.dentries.get(dentry_id)
        refused = account.signature_error("download", dentry_id, {k.lower(): v for k, v in request.headers})
        data = entry.get("data") if entry else None
    if refused:
        return oss_error(refused, "The request signature we calculated does not match the signature you provided.")
    if data is None:
        return oss_error("NoSuchKey", "The specified key does not exist.", 404)
    return Response(200, data, content_type="application/octet-stream",
                    headers=[("ETag", '"%s"' % md5_hex(data).upper()), ("Server", "AliyunOSS")])


def _is_listing(method, path):
    return method == "GET" and LIST.fullmatch(path) is not None


ROUTES = [
    ("dingtalk_download_info", lambda m, p, q: m == "POST" and INFO.fullmatch(p) is not None, _info),
    ("dingtalk_root_list", lambda m, p, q: _is_listing(m, p) and q.get("parentId", "0") == "0", _list),
    ("dingtalk_list", lambda m, p, q: _is_listing(m, p), _list),
    ("oss_download", lambda m, p, q: m == "GET" and DOWNLOAD.fullmatch(p) is not None, _download),
]
