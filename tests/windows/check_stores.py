#!/usr/bin/python3
"""Checks that every picture is on the FTP server, the netdisk and the drive stand-in, identical
(MD5), under its own name.

    check_stores.py --pictures DIR --ftp DIR --baidu-json TEXT --dingtalk-json TEXT
"""
import argparse
import hashlib
import json
import os
import sys


def md5(data):
    return hashlib.md5(data).hexdigest()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pictures", required=True)
    parser.add_argument("--ftp", required=True)
    parser.add_argument("--baidu-json", required=True)
    parser.add_argument("--dingtalk-json", required=True)
    args = parser.parse_args()
    pictures = {n: md5(open(os.path.join(args.pictures, n), "rb").read()) for n in os.listdir(args.pictures)}
    baidu = {os.path.basename(f["path"]): f["md5"] for f in json.loads(args.baidu_json)["files"]}
    drive = json.loads(args.dingtalk_json)
    drive = {f["name"]: f["md5"] for f in (drive["files"] if isinstance(drive, dict) else drive)}
    problems = []
    for name, digest in sorted(pictures.items()):
        path = os.path.join(args.ftp, name)
        if not os.path.isfile(path) or md5(open(path, "rb").read()) != digest:
            problems.append("FTP: " + name)
        if baidu.get(name) != digest:
            problems.append("netdisk: " + name)
        if drive.get(name) != digest:
            problems.append("drive: " + name)
    for p in problems:
        print("  missing or different on " + p, file=sys.stderr)
    sys.exit(1 if problems else 0)


main()
