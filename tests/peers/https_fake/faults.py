"""Failures a test can switch on for a route (POST /__control/fault):

  {"route": R, "kind": K, "times": N, "skip": S, ...}   route "*" = any route; times -1 =
                                                        until cleared; the first S requests
                                                        of the route pass untouched

Kinds understood for every route:
  drop         read "after" bytes of the request body (default: half), then reset the
               connection without an answer (a line cut in the middle of a part)
  hang         wait "ms" milliseconds, then answer normally
  status       answer "status" with the text "body" ("content_type", default text/plain)
  html         answer "status" (default 400) with an nginx HTML error page
  oauth_error  400 {"error": "error", "error_description": "description"}
  xpan_errno   "status" (default 200) {"errno": "errno", "errmsg": "errmsg", "request_id"}
  pcs_error    "status" (default 400) {"error_code": "error_code", "error_msg": "error_msg", "request_id"}
  file_missing 404 {"error_code": 31066, "error_msg": "file does not exist", "request_id"}
  truncate     the normal answer, announced whole but cut after "keep" bytes (default:
               half), then the connection is reset
  huge         200 with a JSON-looking body of "size" bytes (default 64 MiB), announced
               unless "announce" is false (then chunked)
  pass         the normal answer (for "gather" alone)

Every kind also takes "gather": N: each request the fault meets waits until N have come
(for at most "gather_ms", default 20000), so that N requests are in flight at once, then
goes on as its kind says; with "expire_tokens": true every Baidu and DingTalk access token
stops working once the N are there (a token running out while several transfers use it).
Other kinds are left to the route's handler (see routes_baidu*.py).
"""

from httpbits import Response, baidu_json, file_missing, html_page, pcs_error, xpan_error


def drop_connection(handler, fault):
    length = int(handler.headers.get("Content-Length") or 0)
    after = int(fault.params.get("after", length // 2))
    handler.read_exactly(min(after, length))
    handler.server.state.record({"route": fault.route, "method": handler.command, "target": handler.path,
                                 "dropped": True, "body_size": min(after, length)})
    handler.close_abruptly()


def _huge(params):
    size = int(params.get("size", 64 << 20))
    chunk = b"x" * (1 << 16)

    def chunks():
        yield b'{"pad":"'
        left = size - 10
        while left > 0:
            yield chunk[:min(left, len(chunk))]
            left -= len(chunk)
        yield b'"}'

    announce = params.get("announce", True)
    return Response(200, chunks=chunks(), length=size if announce else None)


def _simple(kind, p):
    if kind == "status":
        return Response(int(p.get("status", 500)), str(p.get("body", "")).encode("utf-8"),
                        content_type=p.get("content_type", "text/plain"))
    if kind == "html":
        return html_page(int(p.get("status", 400)))
    if kind == "oauth_error":
        return baidu_json({"error": p.get("error", "invalid_grant"),
                           "error_description": p.get("description", "The provided authorization grant is revoked")},
                          400)
    if kind == "xpan_errno":
        return xpan_error(int(p.get("errno", -6)), p.get("errmsg", ""), int(p.get("status", 200)))
    if kind == "pcs_error":
        return pcs_error(int(p.get("error_code", 31299)), p.get("error_msg", ""), int(p.get("status", 400)))
    if kind == "file_missing":
        return file_missing()
    if kind == "huge":
        return _huge(p)
    return None


def _materialize(response):
    if response.chunks is not None:
        response.body = b"".join(response.chunks)
        response.chunks = None
        response.length = None
    return response


def _gather(fault, state):
    count = int(fault.params["gather"])
    with state.gathering:
        fault.arrived = getattr(fault, "arrived", 0) + 1
        if fault.arrived == count:
            if fault.params.get("expire_tokens"):
                with state.lock:
                    state.baidu.access_tokens.clear()
                    state.dingtalk.expire_tokens()
            state.gathering.notify_all()
        else:
            state.gathering.wait_for(lambda: fault.arrived >= count, int(fault.params.get("gather_ms", 20000)) / 1000.0)


def apply(fault, request, handler):
    """The answer to the request, with the fault (may be None) applied."""
    if fault and "gather" in fault.params:
        _gather(fault, request.state)
    if fault and fault.kind == "pass":
        fault = None
    if fault and fault.kind == "hang":
        request.state.stopping.wait(int(fault.params.get("ms", 60000)) / 1000.0)
    elif fault:
        simple = _simple(fault.kind, fault.params)
        if simple is not None:
            return simple
        if fault.kind != "truncate":
            request.fault = fault
    if handler is None:
        return Response(404, b'{"error":"no such route"}')
    response = handler(request)
    if fault and fault.kind == "truncate":
        response = _materialize(response)
        response.keep = int(fault.params.get("keep", len(response.body) // 2))
    return response
