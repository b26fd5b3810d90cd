#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// An upload goes to the netdisk in parts of this size.
inline constexpr qint64 kBaiduPartSize = 4'194'304;

// "T_BlockList" + index: the name of a part file in the part folder.
QString BaiduPartFileName(int index);

// The part files of one local file, as cut into the part folder, with the lower-case
// hexadecimal MD5 of each part and of the whole file.
struct BaiduPartSet {
    QString folder;
    qint64 fileSize = 0;
    QStringList partMd5s;
    QString fileMd5;

    int Count() const { return int(partMd5s.size()); }
    QString PathOf(int index) const;
    qint64 SizeOf(int index) const;  // kBaiduPartSize, except the last part: the rest of the file
};

// Cuts the local file into "T_BlockList0", "T_BlockList1", ... in partFolder (created
// when missing), replacing older part files of those names. The file is read once, one
// buffer at a time, and every byte is hashed in that same pass; each part file appears
// under its name only when complete. Throws AppError when the file cannot be read or a
// part cannot be written.
BaiduPartSet CutBaiduParts(const QString& localPath, const QString& partFolder);

// Lower-case hexadecimal MD5 of the file's bytes (32 characters); throws AppError when the
// file cannot be read.
QString Md5OfFile(const QString& path);
