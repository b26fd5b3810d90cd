/*
 * Makes repeatable test data and moves whole byte arrays to and from disk. WritePatternFile builds
 * its content from PatternBytes, so a test can regenerate any mebibyte of the file instead of
 * keeping it.
 */
#include "support/ByteFiles.h"

#include <QCryptographicHash>
#include <QFile>

QByteArray PatternBytes(qint64 size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = seed * 2654435761u + 1;
    for (qint64 i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat quickly: the
        // lowest byte cycles within 256 steps.
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

bool WritePatternFile(const QString& path, int mebibytes) {
    constexpr qint64 kMiB = 1'048'576;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    for (int i = 0; i < mebibytes; ++i)
        if (file.write(PatternBytes(kMiB, quint32(i + 1))) != kMiB) return false;
    return true;
}

QByteArray ReadFileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString Md5Hex(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}
