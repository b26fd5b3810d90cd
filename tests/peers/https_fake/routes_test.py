"""Plain routes for the HTTP client tests.

  /test/echo[/...]         any method: the request as the fake saw it, as JSON
  /test/bytes?size=&seed=  the tests' PatternBytes(size, seed), with Content-MD5
  /test/status?code=&body= that status with the body text
  /test/redirect?to=       302 to the address
  /test/slow?size=&chunk=&delay_ms=   pattern bytes in chunks with pauses
  /test/huge?size=&announce=0|1       a large body, streamed
  /test/hang?ms=           answers after the pause
"""

import json

from faults import _huge
from httpbits import Response, md5_hex, pattern_bytes


def _echo(request):
    return Response(200, json.dumps(request.log_entry(), ensure_ascii=False).encode("utf-8"))


def _bytes(request):
    data = pattern_bytes(int(request.query.get("size", "0")), int(request.query.get("seed", "1")))
    return Response(200, data, content_type="application/octet-stream", headers=[("Content-MD5", md5_hex(data))])


def _status(request):
    code = int(request.query.get("code", "500"))
    body = request.query.get("body", json.dumps({"code": code}))
    return Response(code, body.encode("utf-8"))


def _redirect(request):
    return Response(302, b"", content_type=None, headers=[("Location", request.query.get("to", "/"))])


def _slow(request):
    size = int(request.query.get("size", "65536"))
    chunk = int(request.query.get("chunk", "4096"))
    delay = int(request.query.get("delay_ms", "100")) / 1000.0
    data = pattern_bytes(size, 1)

    def chunks():
        for start in range(0, size, chunk):
            if start:
                request.state.stopping.wait(delay)
            yield data[start:start + chunk]

    return Response(200, content_type="application/octet-stream", chunks=chunks(), length=size)


def _huge_route(request):
    return _huge({"size": int(request.query.get("size", str(64 << 20))),
                  "announce": request.query.get("announce", "1") != "0"})


def _hang(request):
    request.state.stopping.wait(int(request.query.get("ms", "60000")) / 1000.0)
    return Response(200, b'{"late":true}')


def _route(name, path, handler):
    return (name, lambda method, p, query: p == path, handler)


ROUTES = [
    ("test_echo", lambda method, p, query: p == "/test/echo" or p.startswith("/test/echo/"), _echo),
    _route("test_bytes", "/test/bytes", _bytes),
    _route("test_status", "/test/status", _status),
    _route("test_redirect", "/test/redirect", _redirect),
    _route("test_slow", "/test/slow", _slow),
    _route("test_huge", "/test/huge", _huge_route),
    _route("test_hang", "/test/hang", _hang),
]
