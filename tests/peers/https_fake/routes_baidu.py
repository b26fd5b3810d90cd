"""Baidu Netdisk open platform: OAuth (openapi.baidu.com) and the token checks shared by
the file API (pan.baidu.com) and the PCS hosts. One fake serves every host family; the
paths do not overlap. Answers follow shared/protocols.md: Baidu-style JSON, big request
ids, error families by host (xpan "errno", PCS "error_code", OAuth "error")."""

import os

import routes_baidu_files
import routes_baidu_upload
from httpbits import Response, baidu_json, form_fields, pcs_error, xpan_error


def xpan_token_error(request):
    """The xpan answer for a missing or unknown access token, or None when it is valid."""
    with request.state.lock:
        valid = request.query.get("access_token") in request.state.baidu.access_tokens
    if valid:
        return None
    return xpan_error(-6, "Invalid Bduss")


def pcs_token_error(request):
    """The PCS answer for a missing or unknown access token, or None when it is valid."""
    with request.state.lock:
        valid = request.query.get("access_token") in request.state.baidu.access_tokens
    if valid:
        return None
    return pcs_error(110, "Access token invalid or no longer valid", 401)


def _oauth_error(error, description, status=400):
    return baidu_json({"error": error, "error_description": description}, status,
                      headers=[("Cache-Control", "no-store")])


def _grant(params, account):
    grant = params.get("grant_type")
    if grant == "authorization_code":
        code = params.get("code", "")
        if params.get("redirect_uri") != "oob":
            return _oauth_error("redirect_uri_mismatch", "Invalid redirect uri")
        if code not in account.codes:
            return _oauth_error("invalid_grant", "Invalid authorization code: " + code)
        account.codes.discard(code)
    elif grant == "refresh_token":
        token = params.get("refresh_token", "")
        if token not in account.refresh_tokens:
            return _oauth_error("expired_token", "refresh token has been used")
        account.refresh_tokens.discard(token)  # a refresh token works once
    else:
        return _oauth_error("unsupported_grant_type", "The authorization grant type is not supported")
    return baidu_json(account.issue_tokens(), headers=[("Cache-Control", "no-store")])


def _token(request):
    params = dict(request.query)
    params.update(form_fields(request))
    account = request.state.baidu
    if params.get("client_id") != account.app_key:
        return _oauth_error("invalid_client", "unknown client id", 401)
    if params.get("client_secret") != account.secret_key:
        return _oauth_error("invalid_client", "Client authentication failed", 401)
    with request.state.lock:
        return _grant(params, account)


def _authorize(request):
    """The page a user sees after agreeing: the code in the title and the body."""
    code = os.urandom(16).hex()
    with request.state.lock:
        request.state.baidu.codes.add(code)
    page = "<html><head><title>%s</title></head><body>%s</body></html>" % (code, code)
    return Response(200, page.encode("utf-8"), content_type="text/html; charset=utf-8")


def _path_is(path):
    return lambda method, p, query: p == path


ROUTES = [
    ("oauth_token", _path_is("/oauth/2.0/token"), _token),
    ("oauth_authorize", _path_is("/oauth/2.0/authorize"), _authorize),
] + routes_baidu_upload.routes(xpan_token_error, pcs_token_error) \
  + routes_baidu_files.routes(xpan_token_error, pcs_token_error)
