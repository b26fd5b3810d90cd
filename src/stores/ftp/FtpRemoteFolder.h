#pragma once

#include <QString>
#include <QStringList>

class FtpClient;

// The levels of a remote folder as the settings give it: "u_FileBackup/51/测试客户" is three
// levels under the login folder. Empty levels (doubled or trailing '/') are dropped; a
// leading '/' stays on the first level, which then starts at the server's root.
QStringList FtpFolderLevels(const QString& folder);

// Changes into the folder level by level from the current folder, making each level that
// cannot be entered. An MKD the server refuses is not yet a failure (another program may
// have made the folder a moment before, or the server answers "File exists" for a folder
// it would not let us enter at first); only a level that still cannot be entered fails,
// with the MKD's refusal when there was one, since it says why ("Permission denied").
// Returns whether any level had to be made.
bool EnterFtpFolder(FtpClient& client, const QString& folder);

// Restore: changes into the folder level by level and never makes one; a folder that had to
// be made would be the wrong one or one that vanished. A level that cannot be entered fails
// the run as FolderAway (uncounted), naming the folder.
void EnterExistingFtpFolder(FtpClient& client, const QString& folder);

// Whether the current folder holds at least one file (any name of its listing on a server
// without MLST). A refused listing of an empty folder holds none; any other refusal throws.
bool FtpFolderHoldsFiles(FtpClient& client);
