"""Baidu downloads: file metadata with dlinks (at most 100 ids a call), folder listing, dlink and by-path downloads,
and the CDN they redirect to.

A dlink answers only the netdisk's own User-Agent (else 403 31326 "anti hotlinking") and a
valid token, then redirects once to the CDN on another host name (localhost instead of
127.0.0.1, same server). The CDN checks the User-Agent too, so a client that drops its
headers on the redirect fails; it serves the bytes with Content-Length and Content-MD5 and
honours a single "Range: bytes=a-b".
"""

import os
import random
import time
import urllib.parse

from httpbits import Response, baidu_json, file_missing, md5_hex, pcs_error, request_host, xpan_error
from routes_baidu_upload import CATEGORY_BY_EXTENSION
from state import big_request_id

# The most ids one metadata call takes.
FILEMETAS_MAX = 100


def _ua_error(request):
    if request.header("User-Agent") == request.state.baidu.download_ua:
        return None
    return pcs_error(31326, "anti hotlinking", 403)


def _host(request):
    return request_host(request)


def _dlink(request, fs_id):
    query = {"fid": "1234567890-250528-%d" % fs_id, "rt": "pr", "sign": "FDtAER" + os.urandom(12).hex(),
             "expires": "8h", "chkbd": "0", "chkv": "2", "dp-logid": str(big_request_id()), "dp-callid": "0",
             "dstime": str(int(time.time())), "r": str(random.randint(10 ** 8, 10 ** 9))}
    return "https://%s/file/%s?%s" % (_host(request), os.urandom(16).hex(), urllib.parse.urlencode(query))


def _meta(request, path, entry, with_dlink):
    name = path.rsplit("/", 1)[-1]
    extension = name.rsplit(".", 1)[-1].lower() if "." in name else ""
    meta = {"category": CATEGORY_BY_EXTENSION.get(extension, 6), "filename": name, "fs_id": entry["fs_id"],
            "isdir": 0, "md5": md5_hex(entry["data"]), "oper_id": 0, "path": path, "server_ctime": entry["ctime"],
            "server_mtime": entry["ctime"], "size": len(entry["data"]), "local_ctime": entry["ctime"],
            "local_mtime": entry["ctime"]}
    if with_dlink:
        meta["dlink"] = _dlink(request, entry["fs_id"])
    return meta


def _fs_ids(text):
    inner = text.strip()
    if not (inner.startswith("[") and inner.endswith("]")):
        return None
    items = [item.strip() for item in inner[1:-1].split(",") if item.strip()]
    return [int(item) for item in items] if all(item.isdigit() for item in items) else None


def _filemetas(request, token_error):
    error = token_error(request)
    if error:
        return error
    ids = _fs_ids(request.query.get("fsids", ""))
    if ids is None or len(ids) > FILEMETAS_MAX:
        return xpan_error(2, "param error")
    found = []
    with request.state.lock:
        for fs_id in ids:
            path, entry = request.state.baidu.file_by_id(fs_id)
            if entry is not None:
                found.append(_meta(request, path, entry, request.query.get("dlink") == "1"))
    return baidu_json({"errmsg": "succ", "errno": 0, "list": found, "names": {},
                       "request_id": str(big_request_id())})


def _list(request, token_error):
    error = token_error(request)
    if error:
        return error
    folder = request.query.get("dir", "/").rstrip("/") + "/"
    with request.state.lock:
        entries = [_meta(request, path, entry, False) for path, entry in request.state.baidu.files.items()
                   if path.startswith(folder) and "/" not in path[len(folder):]]
    for entry in entries:
        entry["server_filename"] = entry.pop("filename")
    return baidu_json({"errno": 0, "guid_info": "", "list": entries, "request_id": big_request_id(), "guid": 0})


def _redirect_to_cdn(request, fs_id):
    query = urllib.parse.urlencode({"bkt": "en-" + os.urandom(8).hex(), "fid": "1234567890-250528-%d" % fs_id,
                                    "sign": os.urandom(10).hex(), "expires": "8h"})
    location = "https://localhost:%d/cdn/%s?%s" % (request.port, os.urandom(16).hex(), query)
    return Response(302, b"", content_type=None, headers=[("Location", location)])


def _fs_id_of_fid(request):
    fid = request.query.get("fid", "")
    tail = fid.rsplit("-", 1)[-1]
    return int(tail) if tail.isdigit() else None


def _dlink_download(request, token_error):
    error = _ua_error(request) or token_error(request)
    if error:
        return error
    fs_id = _fs_id_of_fid(request)
    with request.state.lock:
        _, entry = request.state.baidu.file_by_id(fs_id)
    return _redirect_to_cdn(request, fs_id) if entry is not None else file_missing()


def _path_download(request, token_error):
    error = token_error(request)
    if error:
        return error
    with request.state.lock:
        entry = request.state.baidu.files.get(request.query.get("path", ""))
    return _redirect_to_cdn(request, entry["fs_id"]) if entry is not None else file_missing()


def _byte_range(header, size):
    """(start, end) of a "bytes=a-b" header within the file, or None."""
    if not header or not header.startswith("bytes="):
        return None
    start_text, _, end_text = header[6:].partition("-")
    if not start_text.isdigit():
        return None
    start, end = int(start_text), int(end_text) if end_text.isdigit() else size - 1
    return (start, min(end, size - 1)) if start <= end and start < size else None


def _cdn(request):
    error = _ua_error(request)
    if error:
        return error
    with request.state.lock:
        _, entry = request.state.baidu.file_by_id(_fs_id_of_fid(request))
    if entry is None:
        return file_missing()
    data = entry["data"]
    headers = [("Content-MD5", md5_hex(data)), ("ETag", md5_hex(data)), ("Accept-Ranges", "bytes")]
    span = _byte_range(request.header("Range"), len(data))
    if span is None:
        return Response(200, data, content_type="application/octet-stream", headers=headers)
    headers.append(("Content-Range", "bytes %d-%d/%d" % (span[0], span[1], len(data))))
    return Response(206, data[span[0]:span[1] + 1], content_type="application/octet-stream", headers=headers)


def _download_matches(method, path, query):
    return path in ("/rest/2.0/xpan/file", "/rest/2.0/pcs/file") and query.get("method") == "download"


def _query_method(path, name):
    return lambda method, p, query: p == path and query.get("method") == name


def routes(xpan_token_error, pcs_token_error):
    return [
        ("filemetas", _query_method("/rest/2.0/xpan/multimedia", "filemetas"),
         lambda r: _filemetas(r, xpan_token_error)),
        ("list", _query_method("/rest/2.0/xpan/file", "list"), lambda r: _list(r, xpan_token_error)),
        ("download", _download_matches, lambda r: _path_download(r, pcs_token_error)),
        ("dlink", lambda m, p, q: p.startswith("/file/"), lambda r: _dlink_download(r, pcs_token_error)),
        ("cdn", lambda m, p, q: p.startswith("/cdn/"), _cdn),
    ]
