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

enum class Mode { Query = 0, Toggle = 1 };
enum class Result { Queried = 0, Removed = 1, Written = 2, Failed = -1 };

// Query: *checked follows whether the entry exists; Queried. Toggle: an existing entry
// (whatever it holds) is removed, Removed, *checked false; else it is written, Written,
// *checked true. Any failure: Failed and *checked unchanged; the reason goes into *error
// (when given).
Result SetAutostart(Mode mode, const AutostartEntry& entry, bool* checked, QString* error = nullptr);

// The message shown after a toggle.
QString ResultText(Result result);

}  // namespace Autostart
