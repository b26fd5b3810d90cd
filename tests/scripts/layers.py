#!/usr/bin/env python3
"""Checks every #include of every file under a source tree against a layer table.

Usage: layers.py <src dir> <table> [<Qt headers dir>]

The table names, for each folder of the source tree, the folders it may include (see
layers.txt). Reported as failures, each on a line of its own: an include of a folder the
table does not allow, a QtGui or QtWidgets header in a folder not marked "+widgets", a folder
of the tree the table does not place, and a table line for a folder that is not there.
"""
import pathlib
import re
import subprocess
import sys

OUR_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/')
QT_INCLUDE = re.compile(r"^\s*#\s*include\s*<(Qt[A-Za-z]+/)?(Q[A-Za-z]+)>")
WIDGET_MODULES = ("QtGui", "QtWidgets")


def read_table(path):
    """Returns {folder: (allowed folders, may draw)}, or exits naming the bad line."""
    table = {}
    for number, line in enumerate(pathlib.Path(path).read_text(encoding="utf-8").splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        folder, sep, rest = line.partition(":")
        words = rest.split()
        if not sep or not folder.strip() or folder.strip() in table:
            sys.exit(f"{path}:{number}: not a line of the table (or a folder named twice): {line}")
        table[folder.strip()] = ({w for w in words if w != "+widgets"}, "+widgets" in words)
    return table


def qt_headers_dir(given):
    if given:
        return pathlib.Path(given)
    for command in (["qmake6", "-query", "QT_INSTALL_HEADERS"], ["qtpaths6", "--query", "QT_INSTALL_HEADERS"]):
        try:
            answer = subprocess.run(command, capture_output=True, text=True, check=True).stdout.strip()
        except (OSError, subprocess.CalledProcessError):
            continue
        if answer:
            return pathlib.Path(answer)
    sys.exit("error: cannot find the Qt headers (neither qmake6 nor qtpaths6 answered)")


def is_widget_header(module, name, qt_dir):
    if module:
        return module.rstrip("/") in WIDGET_MODULES
    if name in WIDGET_MODULES:
        return True
    return any((qt_dir / m / name).is_file() for m in WIDGET_MODULES)


def file_faults(path, folder, table, qt_dir, root):
    allowed, may_draw = table[folder]
    shown = path.relative_to(root.parent)
    text = path.read_text(encoding="utf-8", errors="replace")
    for number, line in enumerate(text.splitlines(), 1):
        ours = OUR_INCLUDE.match(line)
        if ours and ours.group(1) != folder and ours.group(1) not in allowed:
            yield f'{shown}:{number}: {line.strip()}: {folder}/ may not include {ours.group(1)}/'
        qt = QT_INCLUDE.match(line)
        if qt and not may_draw and is_widget_header(qt.group(1), qt.group(2), qt_dir):
            yield f"{shown}:{number}: {line.strip()}: {folder}/ may not include widget headers"


def faults(root, table, qt_dir):
    folders = sorted(p.name for p in root.iterdir() if p.is_dir())
    for folder in folders:
        if folder not in table:
            yield f"{root.name}/{folder}: a folder the layer table does not place"
    for folder in sorted(set(table) - set(folders)):
        yield f"{root.name}/{folder}: in the layer table but not a folder of {root.name}/"
    for folder in folders:
        if folder not in table:
            continue
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in (".h", ".cpp"):
                yield from file_faults(path, folder, table, qt_dir, root)


def main(argv):
    if len(argv) not in (3, 4):
        sys.exit(__doc__)
    root = pathlib.Path(argv[1]).resolve()
    found = list(faults(root, read_table(argv[2]), qt_headers_dir(argv[3] if len(argv) == 4 else None)))
    for fault in found:
        print(fault, file=sys.stderr)
    if found:
        print(f"error: {len(found)} include(s) or folder(s) break the layer table {argv[2]}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
