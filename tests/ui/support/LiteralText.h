#pragma once

#include <QLabel>

// True when the label shows its text as written, character for character: it takes the room
// it would take as plain text. Markup read as such (a link, a bold span) takes less room, its
// tags unseen. The label is left as it was.
bool ShownLiterally(QLabel& label);
