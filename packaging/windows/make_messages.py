#!/usr/bin/python3
"""Writes the executable's message table (the binary a MESSAGETABLE resource holds).

    make_messages.py <out.bin>

The event source YingceHelper names the executable as its message file. Its one message,
event id 1, is "%1": the event's text is the one string the program reports with it, so the
event viewer shows it as the program wrote it.
"""
import struct
import sys

MESSAGES = {1: "%1\r\n"}
UNICODE_ENTRY = 0x0001


def entry(text):
    data = (text + "\0").encode("utf-16-le")
    data += b"\0" * (-(len(data) + 4) % 4)
    return struct.pack("<HH", len(data) + 4, UNICODE_ENTRY) + data


def main():
    ids = sorted(MESSAGES)
    # One block per run of consecutive ids; here the ids are 1..n.
    assert ids == list(range(ids[0], ids[0] + len(ids)))
    header = struct.pack("<I", 1) + struct.pack("<III", ids[0], ids[-1], 4 + 12)
    body = b"".join(entry(MESSAGES[i]) for i in ids)
    with open(sys.argv[1], "wb") as out:
        out.write(header + body)


main()
