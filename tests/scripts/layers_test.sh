#!/usr/bin/env bash
# The layer table (layers.txt) over the real src/, and the checker itself over a small fixture
# tree: an arrow the table forbids, a widget header below the windows, a folder the table does
# not place and a table line for a folder that is gone are each reported with file and include.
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

if ((FAILURES)); then echo "$FAILURES failure(s)"; exit 1; fi
