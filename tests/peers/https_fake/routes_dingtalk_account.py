"""What the DingTalk fake holds: the organisation's app, its staff, access tokens, drive
spaces, dentries (folders and files with their bytes), multipart uploads and the object
storage signatures handed out for parts and downloads."""

import base64
import email.utils
import os
import random
import time

APP_KEY = "dingfakeappkey0001"
APP_SECRET = "FakeDingtalkSecret-0123456789abcdefABCDEF"
USER_ID = "manager4220"
UNION_ID = "z21HjQliSzpw0YWCNxmii6u2Os62cZ62iSZ"
TOKEN_SECONDS = 7200
SIGNATURE_SECONDS = 900


def _now_text():
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())


class DingtalkAccount:
    def __init__(self):
        self.app_key = APP_KEY
        self.app_secret = APP_SECRET
        self.users = {USER_ID: UNION_ID}
        self.token = None
        self.token_expires = 0.0
        self.valid_tokens = set()
        self.spaces = []         # in creation order: {"spaceId", "spaceName", ...}
        self.dentries = {}       # id -> dentry fields, files also "data"
        self.by_parent = {}      # (space id, parent id) -> {id: dentry}, so a listing does not scan every dentry
        self.by_name = {}        # (space id, parent id, name, type) -> dentry
        self.uploads = {}        # uploadKey -> {"space_id", "parent_id", "name", "size", "md5", "oss_id", "parts"}
        self.signatures = {}     # (upload key or "download", part number or dentry id) -> (authorization, date, expiry)
        self.signature_seconds = SIGNATURE_SECONDS
        self.next_id = random.randint(10 ** 11, 9 * 10 ** 11)

    # Tokens: re-asking within validity gives the same token, as the service does.
    def issue_token(self):
        if self.token is None or time.time() >= self.token_expires:
            self.token = "fw8ef8we8f76e6f7s8d" + os.urandom(12).hex()
            self.valid_tokens.add(self.token)
        self.token_expires = time.time() + TOKEN_SECONDS
        return self.token

    def expire_tokens(self):
        self.valid_tokens.clear()
        self.token = None

    def new_id(self):
        self.next_id += random.randint(1, 1000)
        return str(self.next_id)

    def add_space(self, name):
        space = {"spaceId": self.new_id(), "spaceName": name, "spaceType": "org", "quota": -1, "usedQuota": 0,
                 "permissionMode": "acl", "createTime": _now_text(), "modifyTime": _now_text()}
        self.spaces.append(space)
        return space

    def space(self, space_id):
        return next((s for s in self.spaces if s["spaceId"] == space_id), None)

    def children(self, space_id, parent_id):
        return list(self.by_parent.get((space_id, parent_id), {}).values())

    def child(self, space_id, parent_id, name, kind):
        return self.by_name.get((space_id, parent_id, name, kind))

    def remove(self, dentry_id):
        entry = self.dentries.pop(dentry_id, None)
        if entry is not None:
            self.by_parent.get((entry["spaceId"], entry["parentId"]), {}).pop(dentry_id, None)
            self.by_name.pop((entry["spaceId"], entry["parentId"], entry["name"], entry["type"]), None)
        return entry is not None

    def folder_by_uuid(self, uuid):
        return next((d for d in self.dentries.values() if d["type"] == "FOLDER" and d["uuid"] == uuid), None)

    def add_folder(self, space_id, parent_id, name):
        folder = self.child(space_id, parent_id, name, "FOLDER")
        if folder is None:
            folder = self._dentry(space_id, parent_id, name, "FOLDER")
        return folder

    def remove_tree(self, dentry_id):
        entry = self.dentries.get(dentry_id)
        if entry is not None:
            for child in self.children(entry["spaceId"], dentry_id):
                self.remove_tree(child["id"])
        self.remove(dentry_id)

    def free_name(self, space_id, parent_id, name):
        """name, else "name(1)", "name(2)", ...: the first not taken in the folder."""
        taken = {d["name"] for d in self.children(space_id, parent_id)}
        n, candidate = 1, name
        while candidate in taken:
            candidate, n = "%s(%d)" % (name, n), n + 1
        return candidate

    def put_file(self, space_id, parent_id, name, data):
        """A file of that name in the folder, replaced when it exists (a new version)."""
        old = self.child(space_id, parent_id, name, "FILE")
        entry = old or self._dentry(space_id, parent_id, name, "FILE")
        return self._fill(entry, name, data, (old or {}).get("version", 0) + 1)

    def new_file(self, space_id, parent_id, name, data):
        """A file the caller knows to be new in the folder (no search for an older one)."""
        return self._fill(self._dentry(space_id, parent_id, name, "FILE"), name, data, 1)

    def _fill(self, entry, name, data, version):
        entry.update({"size": len(data), "data": data, "version": version,
                      "extension": name.rsplit(".", 1)[-1] if "." in name else "", "modifiedTime": _now_text()})
        return entry

    def _dentry(self, space_id, parent_id, name, kind):
        parent_path = self.dentries[parent_id]["path"] if parent_id in self.dentries else ""
        entry = {"id": self.new_id(), "uuid": base64.urlsafe_b64encode(os.urandom(12)).decode("ascii"),
                 "spaceId": space_id, "parentId": parent_id, "type": kind, "name": name,
                 "path": parent_path + "/" + name, "status": "NORMAL", "creatorId": "cHtU0001",
                 "modifierId": "cHtU0001", "createTime": _now_text(), "modifiedTime": _now_text(),
                 "properties": {"readOnly": False}, "partitionType": "PUBLIC_OSS_PARTITION",
                 "storageDriver": "DINGTALK"}
        self.dentries[entry["id"]] = entry
        self.by_parent.setdefault((space_id, parent_id), {})[entry["id"]] = entry
        self.by_name[(space_id, parent_id, name, kind)] = entry
        return entry

    def sign(self, scope, number):
        """Headers of an object storage signature for one part or one download."""
        signature = base64.b64encode(os.urandom(20)).decode("ascii")
        authorization = "OSS LTAI5tFakeKeyId0001:" + signature
        date = email.utils.formatdate(usegmt=True)
        self.signatures[(scope, number)] = (authorization, date, time.time() + self.signature_seconds)
        return {"Authorization": authorization, "x-oss-date": date}

    def signature_error(self, scope, number, headers):
        """None when the request carries the live signature of (scope, number), else why not."""
        issued = self.signatures.get((scope, number))
        if issued is None or headers.get("authorization") != issued[0] or headers.get("x-oss-date") != issued[1]:
            return "SignatureDoesNotMatch"
        if time.time() > issued[2]:
            return "AccessDenied"
        return None


def dentry_view(entry):
    """A dentry as the API shows it (no bytes; folders without size and version)."""
    return {k: v for k, v in entry.items() if k != "data"}
