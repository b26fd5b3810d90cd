#pragma once

#include <QByteArray>
#include <QString>

// Bytes that differ from position to position, so that a part sent twice, lost or out
// of order changes the result.
QByteArray PatternBytes(qint64 size, quint32 seed = 1);
// Whole content of a file; an empty array when it cannot be read.
QByteArray ReadFileBytes(const QString& path);
// Writes a file in one go; false on failure.
bool WriteFileBytes(const QString& path, const QByteArray& bytes);
