#pragma once

#include <QString>

// Start with the system: one entry named by the application title, starting the executable
// with "-KivSrv" and "5000" (platform/autostart.h says where and how).
struct AutostartEntry {
    QString place;    // registry key or folder
    QString name;     // the application title
    QString program;  // full path of the executable, in the system's own separators
};

namespace Autostart {

constexpr int kQueried = 0;
constexpr int kRemoved = 1;
constexpr int kWritten = 2;
constexpr int kFailed = -1;

// Mode 0 (query): *checked follows whether the entry exists; result 0. Mode 1 (toggle): an
// existing entry (whatever it holds) is removed, result 1, *checked false; else it is
// written, result 2, *checked true. Any failure: result -1 and *checked unchanged; the
// reason goes into *error (when given).
int SetAutostart(int mode, const AutostartEntry& entry, bool* checked, QString* error = nullptr);

// The message shown after a toggle.
QString ResultText(int result);

}  // namespace Autostart
