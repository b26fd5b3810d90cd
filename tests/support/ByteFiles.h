#pragma once

#include <QByteArray>
#include <QString>

// Bytes that differ from position to position, so that a part sent twice, lost or out
// of order changes the result.
QByteArray PatternBytes(qint64 size, quint32 seed = 1);
// A file of PatternBytes(1 MiB, i + 1) for i = 0 .. mebibytes - 1, written a mebibyte at a
// time so that the caller never holds it whole; false on failure.
bool WritePatternFile(const QString& path, int mebibytes);
// Whole content of a file; an empty array when it cannot be read.
QByteArray ReadFileBytes(const QString& path);
// Writes a file in one go; false on failure.
bool WriteFileBytes(const QString& path, const QByteArray& bytes);
// MD5 digest of the bytes in lower-case hex, as the netdisk shows it.
QString Md5Hex(const QByteArray& data);
