#pragma once

#include <QString>
#include <QtGlobal>

// An upload goes to the FTP server in parts of this size, each appended to the remote file.
inline constexpr qint64 kFtpPartSize = 1'048'576;

// "T_BlockList" + index: the name of a part file in the part folder.
QString FtpPartFileName(int index);

// Parts a file of this size is sent in: 0 for an empty file, else size / part size rounded up.
int FtpPartCount(qint64 fileSize);

// The part files of one local file, as cut into the part folder.
struct FtpPartSet {
    QString folder;
    qint64 fileSize = 0;
    int count = 0;

    QString PathOf(int index) const;
    qint64 SizeOf(int index) const;  // kFtpPartSize, except the last part: the rest of the file
};

// Cuts the local file into part files "T_BlockList0", "T_BlockList1", ... in partFolder
// (created when missing), replacing older part files of those names. The file is read once,
// one buffer at a time, so its size never decides how much memory is used; its size is the
// number of bytes read. Each part file appears under its name only when complete. Throws
// AppError when the file cannot be read or a part cannot be written.
FtpPartSet CutFtpParts(const QString& localPath, const QString& partFolder);
