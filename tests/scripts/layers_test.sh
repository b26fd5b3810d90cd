#!/usr/bin/env bash
# The layer table (layers.txt) over the real src/, and the checker itself over a small fixture
# tree: an arrow the table forbids, a widget header below the windows, a folder the table does
# not place and a table line for a folder that is gone are each reported with file and include;
# likewise over a tree with rooms (sub-folder lines).
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
CHECK=(python3 "$HERE/layers.py")

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
FAILURES=0
fail() { echo "FAIL: $1"; FAILURES=$((FAILURES + 1)); }
expect_reported() {  # expect_reported <what> <text the report must hold>
    if grep -qF -- "$2" "$WORK/report"; then echo "ok: $1"; else
        fail "$1: no line with: $2"; cat "$WORK/report"; fi
}

if "${CHECK[@]}" "$ROOT/src" "$HERE/layers.txt" 2>"$WORK/report"; then
    echo "ok: src/ keeps the layer table"
else
    fail "src/ breaks the layer table:"; cat "$WORK/report"
fi

# The fixture: a store reaching up into the service, a store drawing, a folder with no line
# and a line with no folder; the same-floor and allowed includes must pass unreported.
tree="$WORK/src"
mkdir -p "$tree/base" "$tree/stores/ftp" "$tree/service" "$tree/ui" "$tree/extra"
printf '#include <QString>\n' >"$tree/base/Words.h"
printf '#include "base/Words.h"\n#include "stores/Store.h"\n#include "service/Worker.h"\n' >"$tree/stores/ftp/FtpStore.cpp"
printf '#include "base/Words.h"\n#include <QtWidgets/QLabel>\n#include <QWidget>\n' >"$tree/stores/Store.h"
printf '#include "stores/Store.h"\n' >"$tree/service/Worker.h"
printf '#include "service/Worker.h"\n#include <QDialog>\n' >"$tree/ui/Window.cpp"
printf '#include "base/Words.h"\n' >"$tree/extra/Extra.h"
cat >"$WORK/layers.txt" <<'T'
# fixture
base:
stores: base
service: base stores
ui: base service stores +widgets
gone: base
T
# A fake Qt headers folder, so the fixture does not depend on the machine's Qt.
mkdir -p "$WORK/qt/QtWidgets" "$WORK/qt/QtCore"
touch "$WORK/qt/QtWidgets/QWidget" "$WORK/qt/QtWidgets/QDialog" "$WORK/qt/QtCore/QString"

if "${CHECK[@]}" "$tree" "$WORK/layers.txt" "$WORK/qt" 2>"$WORK/report"; then
    fail "the fixture tree passed the checker"
else
    echo "ok: the fixture tree fails the checker"
fi
expect_reported "an include the table forbids" \
    'src/stores/ftp/FtpStore.cpp:3: #include "service/Worker.h": stores/ may not include service/'
expect_reported "a widget module header below the windows" \
    'src/stores/Store.h:2: #include <QtWidgets/QLabel>: stores/ may not include widget headers'
expect_reported "a widget class header below the windows" \
    'src/stores/Store.h:3: #include <QWidget>: stores/ may not include widget headers'
expect_reported "a folder the table does not place" 'src/extra: a folder the layer table does not place'
expect_reported "a table line for a folder that is not there" 'src/gone: in the layer table but not a folder'
if [[ "$(grep -c '^src/' "$WORK/report")" != 5 ]]; then
    fail "allowed includes were reported too (or a fault twice):"; cat "$WORK/report"
fi

# Rooms: a folder with sub-folder lines. A store including another store, the folder's own
# files including a room, a window including a window its line does not name, a sub-folder
# line allowing what its folder may not and a sub-folder with no line are reported; a room
# including its folder's own files or a sibling it names, and a folder outside including any
# room, pass.
tree="$WORK/rooms/src"
mkdir -p "$tree/base" "$tree/stores/ftp" "$tree/stores/baidu" "$tree/ui/kit" "$tree/ui/main" "$tree/ui/extra" "$tree/app"
printf '#include "base/Words.h"\n' >"$tree/stores/Loop.h"
printf '#include "stores/Loop.h"\n#include "stores/baidu/Baidu.h"\n' >"$tree/stores/ftp/Ftp.h"
printf '#include "stores/ftp/Ftp.h"\n' >"$tree/stores/Check.cpp"
printf '#include "stores/Loop.h"\n' >"$tree/stores/baidu/Baidu.h"
printf '#include "base/Words.h"\n#include "ui/main/Main.h"\n' >"$tree/ui/kit/Kit.h"
printf '#include "ui/kit/Kit.h"\n#include "stores/ftp/Ftp.h"\n' >"$tree/ui/main/Main.h"
printf '#include "ui/main/Main.h"\n#include "stores/baidu/Baidu.h"\n' >"$tree/app/App.cpp"
touch "$tree/base/Words.h" "$tree/ui/extra/Extra.h"
cat >"$WORK/rooms/layers.txt" <<'T'
base:
stores: base
stores/ftp: base
stores/baidu: base
ui: base stores
ui/kit: base
ui/main: base stores ui/kit app
app: base stores ui
T
if "${CHECK[@]}" "$tree" "$WORK/rooms/layers.txt" "$WORK/qt" 2>"$WORK/report"; then
    fail "the rooms' fixture tree passed the checker"
else
    echo "ok: the rooms' fixture tree fails the checker"
fi
expect_reported "a store including another store" \
    'src/stores/ftp/Ftp.h:2: #include "stores/baidu/Baidu.h": stores/ftp/ may not include stores/baidu/'
expect_reported "a folder's own files including one of its rooms" \
    'src/stores/Check.cpp:1: #include "stores/ftp/Ftp.h": stores/ may not include stores/ftp/'
expect_reported "a room including a room its line does not name" \
    'src/ui/kit/Kit.h:2: #include "ui/main/Main.h": ui/kit/ may not include ui/main/'
expect_reported "a sub-folder line allowing what its folder may not" \
    'src/ui/main: the layer table lets it include app/, which ui/ may not'
expect_reported "a sub-folder with no line" 'src/ui/extra: a folder the layer table does not place'
if [[ "$(grep -c '^src/' "$WORK/report")" != 5 ]]; then
    fail "allowed includes of the rooms were reported too (or a fault twice):"; cat "$WORK/report"
fi

if ((FAILURES)); then echo "$FAILURES failure(s)"; exit 1; fi
