#!/usr/bin/python3
"""Checks the files the Windows program wrote into its folder under Wine:
  - the secrets it learned (the netdisk's access and refresh tokens, the drive's access token)
    are stored as "enc:v1:" + base64 of a DPAPI blob (version 1, provider
    df9d8cd0-1501-11d1-8c7a-00c04fc297eb on Windows; Wine's CryptProtectData writes a blob of
    its own, marked "Wine Crypt32 ok"), not in the clear and not in the Linux form;
  - the backup log is UTF-16LE with its byte order mark and holds the rows' Chinese names.

    check_program_files.py <program folder> [<marker>]

The marker is "enc:v1:" (the user's scope, the default) or "enc:svc1:" (the service's
machine scope, where the service learned the tokens).
"""
import base64
import glob
import os
import re
import sys

DPAPI_HEADER = bytes.fromhex("01000000d08c9ddf0115d1118c7a00c04fc297eb")
# Wine's CryptProtectData writes its own blob: version 1, then the marker "Wine Crypt32 ok".
WINE_DPAPI_HEADER = b"\x01\x00\x00\x00" + b"Wine Crypt32 ok\x00"
LEARNED = ("B_N_access_token", "B_N_refresh_token", "D_access_token")
NAMES = ("红色外套-正面", "合同扫描件（大图）", "门店照片")


def text_of(path):
    raw = open(path, "rb").read()
    if raw.startswith(b"\xff\xfe"):
        return raw[2:].decode("utf-16-le")
    return raw.decode("utf-8-sig")


def main():
    folder = sys.argv[1]
    marker = sys.argv[2] if len(sys.argv) > 2 else "enc:v1:"
    problems = []
    config = text_of(os.path.join(folder, "config.ini"))
    for key in LEARNED:
        match = re.search(r"(?m)^%s=([^\r\n]*)" % key, config)
        if not match or not match.group(1):
            problems.append("config.ini has no %s" % key)
            continue
        value = match.group(1)
        if not value.startswith(marker):
            problems.append("%s is stored in the clear" % key)
            continue
        blob = base64.b64decode(value[len(marker):])
        if not blob.startswith(DPAPI_HEADER) and not blob.startswith(WINE_DPAPI_HEADER):
            problems.append("%s is not a DPAPI blob (starts %s)" % (key, blob[:20].hex()))
    logs = glob.glob(os.path.join(folder, "BakLog", "*.txt"))
    if not logs:
        problems.append("no backup log")
    for log in logs:
        raw = open(log, "rb").read()
        if not raw.startswith(b"\xff\xfe"):
            problems.append("%s is not UTF-16LE with a byte order mark" % log)
            continue
        text = raw[2:].decode("utf-16-le")
        missing = [n for n in NAMES if n not in text]
        if missing:
            problems.append("%s lacks %s" % (os.path.basename(log), ", ".join(missing)))
    for p in problems:
        print("  " + p, file=sys.stderr)
    sys.exit(1 if problems else 0)


main()
