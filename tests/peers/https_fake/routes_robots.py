"""The chat robots the notices go to, checking what the real services check, and a webhook
recorder.

  POST /robot/send?access_token=T[&timestamp=MS&sign=S]   DingTalk group robot
  POST /cgi-bin/webhook/send?key=K                       WeCom group robot
  POST /hook/...                                          webhook recorder: 200 {"ok": true}
  GET  /beat/...                                          heartbeat recorder: 200 OK

DingTalk: an unknown token answers 300001; a robot with a 加签 secret wants a timestamp within
one hour of this server's clock (310000 "invalid timestamp") and sign = URL-encoded base64 of
HMAC-SHA256(secret, timestamp + "\\n" + secret) (310000 "sign not match"); a robot with
keywords takes only a message whose title or text holds one (310000 "keywords not in
content"); more than `limit` (20) messages in 60 s answer 130101 "send too fast". WeCom: an
unknown key answers 93000, markdown content over 4096 bytes 40058, more than `limit` messages
in 60 s 45009. Both take msgtype markdown only here. "block": N answers the next N messages as
too fast, as a robot that has been flooded does for minutes.

Control:
  POST /__control/robots/dingtalk  {"access_token", "secret", "keywords": [...], "limit", "block"}
  POST /__control/robots/wecom     {"key", "limit", "block"}
  GET  /__control/robots/messages?kind=dingtalk|wecom   the messages taken, in order
"""

import base64
import hashlib
import hmac
import json
import time

from httpbits import Response, plain_json

HOUR_MS = 3600 * 1000


class Robot:
    def __init__(self, options):
        self.secret = options.get("secret", "")
        self.keywords = options.get("keywords", [])
        self.limit = int(options.get("limit", 20))
        self.block = int(options.get("block", 0))
        self.sent = []       # times (s) of the messages taken in the last minute
        self.messages = []


def _robots(state, kind):
    with state.lock:
        if not hasattr(state, "robots"):
            state.robots = {"dingtalk": {}, "wecom": {}}
        return state.robots[kind]


def _answer(code, message):
    return plain_json({"errcode": code, "errmsg": message})


def _json(request):
    try:
        return json.loads(request.body.decode("utf-8"))
    except (UnicodeDecodeError, ValueError):
        return None


def _too_fast(robot):
    """Counts the message against the minute's limit; whether it is over it."""
    now = time.time()
    robot.sent = [t for t in robot.sent if now - t < 60]
    if robot.block > 0:
        robot.block -= 1
        return True
    if len(robot.sent) >= robot.limit:
        return True
    robot.sent.append(now)
    return False


def expected_sign(timestamp, secret):
    mac = hmac.new(secret.encode("utf-8"), (timestamp + "\n" + secret).encode("utf-8"), hashlib.sha256).digest()
    return base64.b64encode(mac).decode("ascii")


def _dingtalk(request):
    robots = _robots(request.state, "dingtalk")
    with request.state.lock:
        robot = robots.get(request.query.get("access_token", ""))
        if robot is None:
            return _answer(300001, "token is not exist")
        if robot.secret:
            timestamp = request.query.get("timestamp", "")
            if not timestamp.isdigit() or abs(int(time.time() * 1000) - int(timestamp)) > HOUR_MS:
                return _answer(310000, "invalid timestamp")
            # Decoded as a form value: a sign sent without its URL encoding loses its "+".
            if request.query.get("sign", "") != expected_sign(timestamp, robot.secret):
                return _answer(310000, "sign not match")
        body = _json(request)
        markdown = (body or {}).get("markdown") or {}
        if not body or body.get("msgtype") != "markdown" or not markdown.get("title") or not markdown.get("text"):
            return _answer(40035, "缺少参数 markdown")
        content = markdown["title"] + markdown["text"]
        if robot.keywords and not any(k in content for k in robot.keywords):
            return _answer(310000, "keywords not in content")
        if _too_fast(robot):
            return _answer(130101, "send too fast, exceed 20 times per minute")
        robot.messages.append({"title": markdown["title"], "text": markdown["text"]})
    return _answer(0, "ok")


def _wecom(request):
    robots = _robots(request.state, "wecom")
    with request.state.lock:
        robot = robots.get(request.query.get("key", ""))
        if robot is None:
            return _answer(93000, "invalid webhook url")
        body = _json(request)
        content = ((body or {}).get("markdown") or {}).get("content")
        if not body or body.get("msgtype") != "markdown" or not content:
            return _answer(40008, "invalid message type")
        if len(content.encode("utf-8")) > 4096:
            return _answer(40058, "markdown.content exceed max length 4096")
        if _too_fast(robot):
            return _answer(45009, "api freq out of limit")
        robot.messages.append({"content": content})
    return _answer(0, "ok")


def _hook(request):
    return plain_json({"ok": True})


def _beat(request):
    return Response(200, b"OK", content_type="text/plain")


def _set_dingtalk(request, state):
    options = json.loads(request.body.decode("utf-8"))
    _robots(state, "dingtalk")[options["access_token"]] = Robot(options)
    return plain_json({"ok": True})


def _set_wecom(request, state):
    options = json.loads(request.body.decode("utf-8"))
    _robots(state, "wecom")[options["key"]] = Robot(options)
    return plain_json({"ok": True})


def _messages(request, state):
    robots = _robots(state, request.query.get("kind", "dingtalk"))
    with state.lock:
        messages = [m for robot in robots.values() for m in robot.messages]
    return plain_json({"messages": messages})


CONTROL = {
    ("POST", "/__control/robots/dingtalk"): _set_dingtalk,
    ("POST", "/__control/robots/wecom"): _set_wecom,
    ("GET", "/__control/robots/messages"): _messages,
}

ROUTES = [
    ("robot_dingtalk", lambda method, path, query: method == "POST" and path == "/robot/send", _dingtalk),
    ("robot_wecom", lambda method, path, query: method == "POST" and path == "/cgi-bin/webhook/send", _wecom),
    ("webhook", lambda method, path, query: method == "POST" and path.startswith("/hook/"), _hook),
    ("heartbeat", lambda method, path, query: method == "GET" and path.startswith("/beat/"), _beat),
]
