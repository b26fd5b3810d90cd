#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "stores/PartFiles.h"

// An upload goes to the netdisk in parts of this size.
inline constexpr qint64 kBaiduPartSize = 4'194'304;

// The part files of one local file, with the lower-case hexadecimal MD5 of each part and
// of the whole file.
struct BaiduPartSet : PartSet {
    QStringList partMd5s;
    QString fileMd5;

    int Count() const { return count; }
};

// Cuts the local file into parts of kBaiduPartSize (CutParts) and hashes every byte in
// that same pass.
BaiduPartSet CutBaiduParts(const QString& localPath, const QString& partFolder);

// Lower-case hexadecimal MD5 of the file's bytes (32 characters); throws AppError when the
// file cannot be read.
QString Md5OfFile(const QString& path);
