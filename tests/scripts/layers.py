#!/usr/bin/env python3
"""Checks every #include of every file under a source tree against a layer table.

Usage: layers.py <src dir> <table> [<Qt headers dir>]

The table names, for each folder of the source tree, the folders it may include (see
layers.txt); a folder with sub-folder lines ("ui/main: ...") is checked room by room: each of
its sub-folders by its own line, the files directly in it by the folder's line. Reported as
failures, each on a line of its own: an include of a folder the table does not allow, a QtGui
or QtWidgets header in a folder not marked "+widgets", a folder of the tree the table does not
place, a table line for a folder that is not there, and a sub-folder line that allows what
its folder's line does not.
"""
import pathlib
import re
import subprocess
import sys

OUR_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/([^"]*)"')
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
        if not sep or not folder.strip() or folder.strip() in table or folder.count("/") > 1:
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


def divided(table):
    """The folders that have sub-folder lines."""
    return {room.split("/")[0] for room in table if "/" in room}


def included_room(folder, rest, split):
    """The room an include of "<folder>/<rest>" reaches: a sub-folder of a divided folder, else the folder."""
    if folder in split and "/" in rest:
        return f"{folder}/{rest.split('/')[0]}"
    return folder


def may_include(room, target, allowed):
    """A room may include itself, the files right in its own folder, and what its line names:
    a folder with all of its sub-folders, or one sub-folder."""
    if target == room or target == room.split("/")[0]:
        return True
    return target in allowed or target.split("/")[0] in allowed


def file_faults(path, room, table, split, qt_dir, root):
    allowed, may_draw = table[room]
    shown = path.relative_to(root.parent)
    text = path.read_text(encoding="utf-8", errors="replace")
    for number, line in enumerate(text.splitlines(), 1):
        ours = OUR_INCLUDE.match(line)
        if ours:
            target = included_room(ours.group(1), ours.group(2), split)
            if not may_include(room, target, allowed):
                yield f"{shown}:{number}: {line.strip()}: {room}/ may not include {target}/"
        qt = QT_INCLUDE.match(line)
        if qt and not may_draw and is_widget_header(qt.group(1), qt.group(2), qt_dir):
            yield f"{shown}:{number}: {line.strip()}: {room}/ may not include widget headers"


def sub_line_faults(root, table):
    """A sub-folder line may allow only what its folder's line allows (or a sibling sub-folder)."""
    for room in sorted(r for r in table if "/" in r):
        folder = room.split("/")[0]
        if folder not in table:
            continue
        allowed, may_draw = table[room]
        for word in sorted(allowed):
            if word == folder:
                # It would open every sibling; the files right in the folder are allowed anyway.
                yield f"{root.name}/{room}: names its own folder {folder}/; name the sub-folders it may include"
            elif word.split("/")[0] != folder and not may_include(folder, word, table[folder][0]):
                yield f"{root.name}/{room}: the layer table lets it include {word}/, which {folder}/ may not"
        if may_draw and not table[folder][1]:
            yield f"{root.name}/{room}: the layer table lets it include widget headers, which {folder}/ may not"


def rooms(root, split):
    """Every room of the tree and its folder: each folder, and each sub-folder of a divided one."""
    placed = {}
    for folder in sorted(p.name for p in root.iterdir() if p.is_dir()):
        subs = sorted(p.name for p in (root / folder).iterdir() if p.is_dir()) if folder in split else []
        for room in [folder] + [f"{folder}/{s}" for s in subs]:
            placed[room] = root / room
    return placed


def faults(root, table, qt_dir):
    split = divided(table)
    placed = rooms(root, split)
    for room in placed:
        if room not in table:
            yield f"{root.name}/{room}: a folder the layer table does not place"
    for room in sorted(set(table) - set(placed)):
        yield f"{root.name}/{room}: in the layer table but not a folder of {root.name}/"
    yield from sub_line_faults(root, table)
    for room, place in placed.items():
        if room not in table:
            continue
        # A divided folder's own line covers only the files right in it.
        paths = place.iterdir() if room in split else place.rglob("*")
        for path in sorted(paths):
            if path.is_file() and path.suffix in (".h", ".cpp"):
                yield from file_faults(path, room, table, split, qt_dir, root)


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
