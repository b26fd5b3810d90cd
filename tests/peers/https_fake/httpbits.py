"""Small pieces of HTTP: answers, body parsing, Baidu-style JSON and test bytes."""

import hashlib
import json
import re
import urllib.parse

from state import big_request_id

NGINX_400 = (b"<html>\r\n<head><title>400 Bad Request</title></head>\r\n<body>\r\n"
             b"<center><h1>400 Bad Request</h1></center>\r\n<hr><center>nginx</center>\r\n"
             b"</body>\r\n</html>\r\n")


class Response:
    """An answer to send: status, headers and either bytes or a chunk generator with a length."""

    def __init__(self, status=200, body=b"", content_type="application/json; charset=UTF-8", headers=None,
                 chunks=None, length=None):
        self.status = status
        self.body = body
        self.headers = list(headers or [])
        if content_type:
            self.headers.insert(0, ("Content-Type", content_type))
        self.chunks = chunks          # generator of bytes, used instead of body
        self.length = length          # Content-Length to announce with chunks; None: chunked
        self.keep = None              # send only this many body bytes, then close (truncation)


def plain_json(obj, status=200):
    return Response(status, json.dumps(obj, ensure_ascii=False).encode("utf-8"))


def baidu_json(obj, status=200, headers=None):
    """JSON as Baidu writes it: non-ASCII as \\uXXXX, '/' as '\\/', no spaces."""
    text = json.dumps(obj, ensure_ascii=True, separators=(",", ":")).replace("/", "\\/")
    return Response(status, text.encode("ascii"), headers=headers)


def xpan_error(errno, errmsg="", status=200):
    """The file API's error family (pan.baidu.com): "errno" and "errmsg"."""
    return baidu_json({"errno": errno, "errmsg": errmsg, "request_id": big_request_id()}, status)


def pcs_error(code, message, status=400):
    """The PCS hosts' error family: "error_code" and "error_msg"."""
    return baidu_json({"error_code": code, "error_msg": message, "request_id": big_request_id()}, status)


def file_missing():
    return pcs_error(31066, "file does not exist", 404)


def html_page(status=400):
    return Response(status, NGINX_400, content_type="text/html", headers=[("Server", "POMS/CloudUI 1.0")])


def request_host(request):
    """The host and port the client asked for, as links back to this server name them (the
    server certificate holds 127.0.0.1 and localhost)."""
    return request.header("Host") or "127.0.0.1:%d" % request.port


def md5_hex(data):
    return hashlib.md5(data).hexdigest()


_pattern_cache = {}


def pattern_bytes(size, seed=1):
    """The same bytes as the tests' PatternBytes(size, seed)."""
    key = (size, seed)
    if key not in _pattern_cache:
        state = (seed * 2654435761 + 1) & 0xFFFFFFFF
        out = bytearray(size)
        for i in range(size):
            state = (state * 1664525 + 1013904223) & 0xFFFFFFFF
            out[i] = state >> 24
        _pattern_cache[key] = bytes(out)
    return _pattern_cache[key]


def split_target(target):
    """(path, raw query, query dict of first values) of a request target."""
    path, _, query = target.partition("?")
    values = urllib.parse.parse_qs(query, keep_blank_values=True)
    return urllib.parse.unquote(path), query, {key: items[0] for key, items in values.items()}


def parse_multipart(body, content_type):
    """The parts of a multipart/form-data body: dicts with name, filename, type and data."""
    match = re.search(r'boundary="?([^";]+)"?', content_type or "")
    if not match:
        return None
    delimiter = b"\r\n--" + match.group(1).encode("latin-1")
    parts = []
    for segment in (b"\r\n" + body).split(delimiter)[1:]:
        if segment.startswith(b"--"):
            break
        head, _, data = segment[2:].partition(b"\r\n\r\n")
        headers = {}
        for line in head.split(b"\r\n"):
            name, _, value = line.decode("utf-8", "replace").partition(":")
            headers[name.strip().lower()] = value.strip()
        disposition = headers.get("content-disposition", "")
        name = re.search(r'\bname="([^"]*)"', disposition)
        filename = re.search(r'\bfilename="([^"]*)"', disposition)
        parts.append({"name": name.group(1) if name else "", "filename": filename.group(1) if filename else None,
                      "type": headers.get("content-type"), "data": data})
    return parts


def form_fields(request):
    """Fields of a form body (multipart or urlencoded) as a dict of texts; files are left out."""
    if request.multipart is not None:
        return {p["name"]: p["data"].decode("utf-8", "replace") for p in request.multipart if p["filename"] is None}
    if "application/x-www-form-urlencoded" in (request.header("Content-Type") or ""):
        values = urllib.parse.parse_qs(request.body.decode("utf-8", "replace"), keep_blank_values=True)
        return {key: items[0] for key, items in values.items()}
    return {}
