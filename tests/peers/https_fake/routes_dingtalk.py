"""DingTalk open API (api.dingtalk.com), its legacy API (oapi.dingtalk.com) and the object
storage it signs for, all on this one fake; the paths do not overlap with Baidu's.
Answers follow shared/protocols.md section B.

Here: the app token, the user detail, drive spaces and folders; the multipart upload is
in routes_dingtalk_upload.py, listings and downloads in routes_dingtalk_files.py.

Route-specific fault kinds: dingtalk_token "empty_token" (200 with "accessToken": "").
Every DingTalk route also takes the kinds of routes_dingtalk_common.shared_fault."""

import re

import routes_dingtalk_files
import routes_dingtalk_upload
from routes_dingtalk_account import TOKEN_SECONDS, dentry_view
from routes_dingtalk_common import (api_error, body_dict, checked, dingtalk_json, oapi_error, page_offset,
                                    page_token, shared_fault, token_error, union_error)

SPACE_PAGE_MAX = 50
BAD_NAME = re.compile(r'[\t*"<>|]')


def _token(request):
    body = body_dict(request) or {}
    account = request.state.dingtalk
    if body.get("appKey") != account.app_key or body.get("appSecret") != account.app_secret:
        return api_error("invalidClientIdOrSecret", "无效的clientId或者clientSecret")
    if request.fault and request.fault.kind == "empty_token":
        return dingtalk_json({"accessToken": "", "expireIn": TOKEN_SECONDS})
    with request.state.lock:
        token = account.issue_token()
    return dingtalk_json({"accessToken": token, "expireIn": TOKEN_SECONDS})


def _user(request):
    with request.state.lock:
        valid = request.query.get("access_token") in request.state.dingtalk.valid_tokens
        users = dict(request.state.dingtalk.users)
    if not request.query.get("access_token"):
        return oapi_error(88, "ding talk error[subcode=40000,submsg=access_token is blank]", sub_code="40000",
                          sub_msg="access_token is blank")
    if not valid:
        return oapi_error(88, "ding talk error[subcode=40014,submsg=不合法的access_token]", sub_code="40014",
                          sub_msg="不合法的access_token")
    userid = (body_dict(request) or {}).get("userid")
    if userid not in users:
        return oapi_error(60121, "找不到该用户")
    result = {"userid": userid, "unionid": users[userid], "name": "张三", "active": True, "admin": False,
              "dept_id_list": [2, 3]}
    return oapi_error(0, "ok", result=result)


def _list_spaces(request):
    error = checked(request, token_error, union_error)
    if error:
        return error
    query = request.query
    if query.get("spaceType") != "org":
        return api_error("param.error", "spaceType is invalid")
    size = int(query.get("maxResults") or SPACE_PAGE_MAX)
    if size > SPACE_PAGE_MAX or size < 1:
        return api_error("param.error.maxresults", "Too Large MaxResults")
    start = page_offset("spaces", query.get("nextToken"))
    if start is None:
        return api_error("param.error", "nextToken is invalid")
    with request.state.lock:
        spaces = [dict(s) for s in request.state.dingtalk.spaces]
    page = spaces[start:start + size]
    more = start + size < len(spaces)
    return dingtalk_json({"spaces": page, "nextToken": page_token("spaces", start + size) if more else ""})


def _create_space(request):
    error = token_error(request)
    if error:
        return error
    body = body_dict(request) or {}
    error = union_error(request, body.get("unionId"))
    if error:
        return error
    name = body.get("name")
    if not isinstance(name, str) or not name.strip():
        return api_error("name.invalid", "name is invalid")
    with request.state.lock:
        return dingtalk_json(request.state.dingtalk.add_space(name))


def _add_folder(request, space_id, parent_id):
    error = checked(request, token_error, union_error)
    if error:
        return error
    body = body_dict(request) or {}
    name, option = body.get("name"), body.get("option") or {}
    if not isinstance(name, str) or not name.strip() or BAD_NAME.search(name) or name.endswith("."):
        return api_error("dentryNameIllegal", "dentry name is illegal")
    strategy = option.get("conflictStrategy", "AUTO_RENAME")
    if strategy not in ("AUTO_RENAME", "OVERWRITE", "RETURN_DENTRY_IF_EXISTS", "RETURN_ERROR_IF_EXISTS"):
        return api_error("paramError.conflictStrategy", "conflictStrategy is invalid")
    account = request.state.dingtalk
    with request.state.lock:
        if account.space(space_id) is None:
            return api_error("spaceNotExist", "space not exist", 404)
        if parent_id != "0" and parent_id not in account.dentries:
            return api_error("dentryNotExist", "dentry not exist", 404)
        exists = account.child(space_id, parent_id, name, "FOLDER")
        if exists and strategy == "RETURN_ERROR_IF_EXISTS":
            return api_error("dentryAlreadyExist", "dentry already exist")
        if exists and strategy == "OVERWRITE":
            # What an overwrite of a folder risks: an empty folder in place of the old one.
            account.remove_tree(exists["id"])
        if exists and strategy == "AUTO_RENAME":
            folder = account.add_folder(space_id, parent_id, account.free_name(space_id, parent_id, name))
        else:
            folder = account.add_folder(space_id, parent_id, name)
        return dingtalk_json({"dentry": dentry_view(folder)})


def _path_is(method, path):
    return lambda m, p, q: m == method and p == path


def _folder_route(method, path, query):
    return method == "POST" and FOLDER.fullmatch(path) is not None


FOLDER = re.compile(r"/v1\.0/storage/spaces/([^/]+)/dentries/([^/]+)/folders")


def _with_shared_faults(handler):
    def handle(request):
        return shared_fault(request) or handler(request)
    return handle


def _folder(request):
    space_id, parent_id = FOLDER.fullmatch(request.path).groups()
    return _add_folder(request, space_id, parent_id)


ROUTES = [(name, matches, _with_shared_faults(handler)) for name, matches, handler in [
    ("dingtalk_token", _path_is("POST", "/v1.0/oauth2/accessToken"), _token),
    ("dingtalk_user", _path_is("POST", "/topapi/v2/user/get"), _user),
    ("dingtalk_spaces", _path_is("GET", "/v1.0/drive/spaces"), _list_spaces),
    ("dingtalk_space_create", _path_is("POST", "/v1.0/drive/spaces"), _create_space),
    ("dingtalk_folder", _folder_route, _folder),
] + routes_dingtalk_upload.ROUTES + routes_dingtalk_files.ROUTES]
