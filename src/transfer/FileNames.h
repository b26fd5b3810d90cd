#pragma once

#include <QString>
#include <QStringList>

// The files a row of aa_picfile stands for, and the check a name from that table passes
// before it is joined to a folder or sent to a store.
namespace FileNames {

// The name itself, then the "l_", "s_" and "m_" variants, in the order they are transferred.
QStringList Variants(const QString& fileName);

// Why the name cannot be used as a plain file name inside a folder, or empty when it can.
// Refused: empty, absolute, a path separator, exactly "." or "..", a drive ("C:"), a control character, and
// what Windows treats specially: ":" anywhere, a trailing dot or space, a device name
// ("CON", "nul.jpg", "COM1.png").
QString UnsafeReason(const QString& fileName);

// The local path of a file: the folder text followed directly by the name, as the folders
// are configured with their trailing separator.
QString LocalPath(const QString& folder, const QString& fileName);

// The file-name part of a full path (a probe file goes to a store under its name).
QString NamePart(const QString& path);

}  // namespace FileNames
