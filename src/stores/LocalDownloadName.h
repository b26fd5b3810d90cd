#pragma once

#include <QString>

// Where a restore's download lands beside its target until it is complete: in the target's
// folder, under a name of the program's own (the hash of the target's name, the attempt,
// ".download") that stays short however long the target's name is, so any name the folder
// takes can be restored.
QString LocalDownloadPath(const QString& targetPath);

// The local file systems' limit on one file name: 255 bytes of UTF-8 on Linux, 255
// characters on Windows.
inline constexpr qsizetype kLocalNameMax = 255;

// Why the name cannot be a file name in a local folder (longer than the limit), or empty.
QString LocalNameTooLong(const QString& name);
