#pragma once

#include <QString>

#include "channel/ChannelMessages.h"

// A report of the service (a CSV file in UTF-8 with a byte-order mark) as the answer that
// shows its rows in a window: {lines: [text], omitted}, at most what one answer carries;
// not ok with `unreadableText` and the path when it cannot be read.
ChannelAnswer ReportRowsAnswer(const QString& path, const QString& unreadableText);
