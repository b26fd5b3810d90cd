#!/usr/bin/python3
"""Checks the version resource of a Windows executable.

    version_resource.py <file.exe> <ProductVersion> <binary file version a.b.c.d> <FileVersion text>
                        [<ProductName>]       (default 澄枫映册助手)
"""
import sys

import pefile


def main():
    path, product, binary, file_text = sys.argv[1:5]
    product_name = sys.argv[5] if len(sys.argv) > 5 else "澄枫映册助手"
    pe = pefile.PE(path)
    fixed = pe.VS_FIXEDFILEINFO[0]
    ms, ls = fixed.FileVersionMS, fixed.FileVersionLS
    found_binary = "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    strings = {}
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    problems = []
    if found_binary != binary:
        problems.append("binary file version %s, not %s" % (found_binary, binary))
    if strings.get("ProductVersion") != product:
        problems.append("ProductVersion %r" % strings.get("ProductVersion"))
    if strings.get("FileVersion") != file_text:
        problems.append("FileVersion %r" % strings.get("FileVersion"))
    if strings.get("ProductName") != product_name:
        problems.append("ProductName %r" % strings.get("ProductName"))
    for p in problems:
        print("  " + p, file=sys.stderr)
    sys.exit(1 if problems else 0)


main()
