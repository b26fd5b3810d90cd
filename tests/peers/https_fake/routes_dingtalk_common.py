"""Answers and checks shared by the DingTalk routes: the new API's error family (HTTP
4xx/5xx + code/message), the legacy API's (HTTP 200 + errcode/errmsg), object storage's
XML errors, the access-token header and the unionId."""

import base64
import json
import os
import uuid

from httpbits import Response

JSON_TYPE = "application/json;charset=utf-8"


def _headers():
    return [("Server", "DingTalk/1.0.0"), ("x-acs-request-id", str(uuid.uuid4()).upper()),
            ("x-acs-trace-id", os.urandom(16).hex())]


def dingtalk_json(obj, status=200):
    return Response(status, json.dumps(obj, ensure_ascii=False, separators=(",", ":")).encode("utf-8"),
                    content_type=JSON_TYPE, headers=_headers())


def api_error(code, message, status=400):
    return dingtalk_json({"code": code, "requestid": str(uuid.uuid4()).upper(), "message": message}, status)


def oapi_error(errcode, errmsg, **extra):
    body = {"errcode": errcode, "errmsg": errmsg, "request_id": os.urandom(6).hex()}
    body.update(extra)
    return dingtalk_json(body)


def oss_error(code, message, status=403, extra=""):
    body = ('<?xml version="1.0" encoding="UTF-8"?>\n<Error><Code>%s</Code><Message>%s</Message>%s'
            '<RequestId>%s</RequestId><HostId>zjk.trans.dingtalk.com</HostId></Error>'
            % (code, message, extra, os.urandom(12).hex().upper()))
    return Response(status, body.encode("utf-8"), content_type="application/xml",
                    headers=[("Server", "AliyunOSS"), ("x-oss-request-id", os.urandom(12).hex().upper())])


def json_body(request):
    """The request body as a list of (name, value) pairs kept in order, or None."""
    try:
        return json.loads(request.body.decode("utf-8"), object_pairs_hook=list)
    except (UnicodeDecodeError, ValueError):
        return None


def as_dict(pairs):
    """Ordered pairs (nested) to plain dicts, for reading values."""
    if isinstance(pairs, list) and all(isinstance(p, tuple) and len(p) == 2 for p in pairs):
        return {k: as_dict(v) for k, v in pairs}
    if isinstance(pairs, list):
        return [as_dict(v) for v in pairs]
    return pairs


def body_dict(request):
    pairs = json_body(request)
    value = as_dict(pairs) if pairs is not None else None
    return value if isinstance(value, dict) else None


def token_error(request):
    """The new API's answer for a missing or unknown access-token header, else None."""
    token = request.header("x-acs-dingtalk-access-token")
    if not token:
        return api_error("AuthenticationFailed.MissingParameter", "缺少参数：x-acs-dingtalk-access-token")
    with request.state.lock:
        valid = token in request.state.dingtalk.valid_tokens
    return None if valid else api_error("InvalidAuthentication", "不合法的access_token")


def union_error(request, union_id=None):
    """paramError when the unionId (query, or the body's) is not the staff member's."""
    value = union_id if union_id is not None else request.query.get("unionId")
    with request.state.lock:
        known = value in request.state.dingtalk.users.values()
    return None if known else api_error("paramError", "unionId is invalid")


def checked(request, *checks):
    for check in checks:
        error = check(request)
        if error:
            return error
    return None


def shared_fault(request):
    """Answers for the route faults every DingTalk route understands, else None:
      api_error   "status" (400) {"code", "message"} of the new API
      error_200   the same error body with status 200
      oapi_error  200 {"errcode" (88), "errmsg"} of the legacy API
      oss_error   "status" (500) XML error of object storage with "code"
      throttled   403 Forbidden.AccessDenied.QpsLimitForApi, the answer to calls beyond the
                  app's rate (the message text is ours: only the code is documented)
    """
    fault = request.fault
    if fault is None:
        return None
    p = fault.params
    if fault.kind == "api_error":
        return api_error(p.get("code", "unknownError"), p.get("message", "Unknown Error"), int(p.get("status", 400)))
    if fault.kind == "error_200":
        return api_error(p.get("code", "paramError"), p.get("message", "param error"), 200)
    if fault.kind == "oapi_error":
        return oapi_error(int(p.get("errcode", 88)), p.get("errmsg", "ding talk error"))
    if fault.kind == "throttled":
        return api_error("Forbidden.AccessDenied.QpsLimitForApi", "调用频率超过限制，请稍后再试", 403)
    if fault.kind == "oss_error":
        return oss_error(p.get("code", "InternalError"), p.get("message", "We encountered an internal error."),
                         int(p.get("status", 500)))
    return None


def page_token(scope, offset):
    """The nextToken of a listing page: opaque to clients, as the service's are."""
    return base64.urlsafe_b64encode(("%s:%d" % (scope, offset)).encode("ascii")).decode("ascii").rstrip("=")


def page_offset(scope, token):
    """Where the page of a nextToken starts: 0 without one, None for a token not ours."""
    if not token:
        return 0
    try:
        text = base64.urlsafe_b64decode(token + "=" * (-len(token) % 4)).decode("ascii")
        name, _, offset = text.rpartition(":")
        return int(offset) if name == scope and int(offset) > 0 else None
    except (ValueError, UnicodeDecodeError):
        return None
