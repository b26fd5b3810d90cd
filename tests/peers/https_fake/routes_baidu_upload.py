"""Baidu chunked upload: precreate -> superfile2 (one per 4 MiB part) -> create.

precreate checks the path (under /apps/), the size (never 0: the netdisk refuses an empty file
with errno 2, as the real one does) and the block list (one lower-case
MD5 per part) and opens an upload session. superfile2 checks the session, the part
number, the part size and the part's MD5 against the precreate block list, and keeps the
part. create checks the session, the path, the size and the block list against the parts
received, then assembles the file on the netdisk (a test can read it back).

Route-specific fault kinds: precreate "empty_block_list" (return_type 1 with
"block_list": []) and "rapid_upload" (return_type 2, the file is taken as uploaded).
"""

import json
import re
import time

from httpbits import baidu_json, form_fields, md5_hex, pcs_error, xpan_error
from state import big_request_id

PART_SIZE = 4 * 1024 * 1024
CATEGORY_BY_EXTENSION = {"jpg": 3, "jpeg": 3, "png": 3, "gif": 3, "bmp": 3, "txt": 4, "doc": 4, "pdf": 4}


def _part_count(size):
    return max(1, -(-size // PART_SIZE))


def _block_list(text):
    try:
        blocks = json.loads(text)
    except ValueError:
        return None
    if not isinstance(blocks, list) or not all(isinstance(b, str) and re.fullmatch(r"[0-9a-f]{32}", b)
                                               for b in blocks):
        return None
    return blocks


def obfuscated_md5(md5):
    """Baidu hides file MD5s in its answers: the character at index 9 moves to g..v."""
    return md5[:9] + chr(ord("g") + int(md5[9], 16)) + md5[10:]


def _file_record(path, entry):
    name = path.rsplit("/", 1)[-1]
    extension = name.rsplit(".", 1)[-1].lower() if "." in name else ""
    return {"category": CATEGORY_BY_EXTENSION.get(extension, 6), "ctime": entry["ctime"], "fs_id": entry["fs_id"],
            "isdir": 0, "md5": obfuscated_md5(md5_hex(entry["data"])), "mtime": entry["ctime"], "path": path,
            "server_filename": name, "size": len(entry["data"])}


def _checked_precreate(fields):
    """(path, size, blocks) of a valid precreate, or an error answer."""
    path, size_text = fields.get("path", ""), fields.get("size", "")
    if not size_text.isdigit() or fields.get("isdir") != "0" or "block_list" not in fields:
        return xpan_error(2, "param error")
    if not path.startswith("/apps/"):
        return xpan_error(-7, "file name is invalid or no access")
    if int(size_text) == 0:
        # The netdisk takes no empty file through the open platform's upload.
        return xpan_error(2, "param error")
    blocks = _block_list(fields["block_list"])
    if blocks is None or len(blocks) != _part_count(int(size_text)):
        return xpan_error(2, "param error")
    return path, int(size_text), blocks


def _precreate(request, token_error):
    error = token_error(request)
    if error:
        return error
    checked = _checked_precreate(form_fields(request))
    if not isinstance(checked, tuple):
        return checked
    path, size, blocks = checked
    account, kind = request.state.baidu, request.fault.kind if request.fault else None
    with request.state.lock:
        if kind == "rapid_upload":
            # The netdisk already holds these bytes elsewhere: nothing to send, nothing stored here.
            info = {"fs_id": account.new_fs_id(), "path": path, "size": size, "isdir": 0,
                    "md5": obfuscated_md5(blocks[0]), "ctime": int(time.time()), "mtime": int(time.time())}
            return baidu_json({"return_type": 2, "errno": 0, "info": info, "request_id": big_request_id()})
        upload_id = account.new_upload_id()
        account.uploads[upload_id] = {"path": path, "size": size, "block_list": blocks, "parts": {},
                                      "rtype": form_fields(request).get("rtype", "0"), "created": False}
    needed = [] if kind == "empty_block_list" else list(range(len(blocks)))
    return baidu_json({"path": path, "uploadid": upload_id, "return_type": 1, "block_list": needed, "errno": 0,
                       "request_id": big_request_id()})


def _checked_part(request, upload):
    """(seq, data) of a valid part upload, or an error answer."""
    seq_text = request.query.get("partseq", "")
    if not seq_text.isdigit() or int(seq_text) >= len(upload["block_list"]):
        return pcs_error(31299, "Invalid param part_id")
    if request.query.get("type") != "tmpfile" or request.query.get("path") != upload["path"]:
        return pcs_error(31023, "param error")
    files = [p for p in (request.multipart or []) if p["name"] == "file" and p["filename"] is not None]
    if not files:
        return pcs_error(31023, "param error")
    seq, data = int(seq_text), files[0]["data"]
    if len(data) > PART_SIZE:
        return pcs_error(31364, "superfile2 part too large")
    if seq < len(upload["block_list"]) - 1 and len(data) != PART_SIZE:
        return pcs_error(31299, "first part smaller than 4 MB")
    if md5_hex(data) != upload["block_list"][seq]:
        return pcs_error(31023, "param error: part md5 does not match block_list")
    return seq, data


def _superfile2(request, token_error):
    if request.chunked:
        return pcs_error(31211, "access denied", 411)
    error = token_error(request)
    if error:
        return error
    with request.state.lock:
        upload = request.state.baidu.uploads.get(request.query.get("uploadid", ""))
        if upload is None or upload["created"]:
            return pcs_error(31299, "Invalid param uploadid")
        checked = _checked_part(request, upload)
        if not isinstance(checked, tuple):
            return checked
        seq, data = checked
        upload["parts"][seq] = data
    return baidu_json({"md5": md5_hex(data), "request_id": big_request_id()})


def _assemble(fields, upload):
    """The file's bytes, or an error answer when the parts do not make the announced file."""
    count = len(upload["block_list"])
    if any(seq not in upload["parts"] for seq in range(count)):
        return pcs_error(31363, "block miss in superfile2", 403)
    data = b"".join(upload["parts"][seq] for seq in range(count))
    received = [md5_hex(upload["parts"][seq]) for seq in range(count)]
    if _block_list(fields.get("block_list", "")) != received or received != upload["block_list"]:
        return xpan_error(10, "create file failed")
    if fields.get("size") != str(len(data)) or len(data) != upload["size"]:
        return xpan_error(10, "create file failed")
    return data


def _create(request, token_error):
    error = token_error(request)
    if error:
        return error
    fields, account = form_fields(request), request.state.baidu
    with request.state.lock:
        upload = account.uploads.get(fields.get("uploadid", ""))
        if upload is None or upload["created"]:
            return xpan_error(31355, "bad uploadid")
        if fields.get("path") != upload["path"] or fields.get("isdir") != "0":
            return xpan_error(2, "param error")
        data = _assemble(fields, upload)
        if not isinstance(data, bytes):
            return data
        if fields.get("rtype", "0") == "0" and upload["path"] in account.files:
            return xpan_error(-8, "file already exist")
        account.store_file(upload["path"], data)
        upload["created"] = True
        record = _file_record(upload["path"], account.files[upload["path"]])
    record.update({"errno": 0, "name": upload["path"]})
    record["ctime"] = record["mtime"] = int(time.time())
    return baidu_json(record)


def _xpan_method(name):
    return lambda method, path, query: path == "/rest/2.0/xpan/file" and query.get("method") == name


def routes(xpan_token_error, pcs_token_error):
    return [
        ("precreate", _xpan_method("precreate"), lambda r: _precreate(r, xpan_token_error)),
        ("superfile2", lambda m, p, q: p == "/rest/2.0/pcs/superfile2", lambda r: _superfile2(r, pcs_token_error)),
        ("create", _xpan_method("create"), lambda r: _create(r, xpan_token_error)),
    ]
