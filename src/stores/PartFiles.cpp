#include "stores/PartFiles.h"

#include <QDir>
#include <QFile>

#include "base/LocalFileError.h"
#include "config/PrivateFiles.h"

namespace {

constexpr qint64 kReadBufferSize = 64 * 1024;

// errorAfter: errno right after the failed call.
LocalFileError PartError(const QString& partPath, const SafeSaveFile& part, int errorAfter = 0) {
    return LocalFileError(
        QStringLiteral("无法写入分片文件%1：%2").arg(partPath, LocalFileError::Reason(part, errorAfter)));
}

// Copies up to one part from the file into a new part file. Returns the bytes copied; 0 at
// the end of the file, and then no part file is written.
qint64 CutOnePart(QFile& file, const PartSet& parts, QByteArray& buffer, const PartBytes& onBytes) {
    const QString partPath = parts.PathOf(parts.count);
    SafeSaveFile part(partPath, 0600);
    qint64 copied = 0;
    while (copied < parts.partSize) {
        const qint64 got = file.read(buffer.data(), qMin(kReadBufferSize, parts.partSize - copied));
        if (got < 0)
            throw LocalFileError(QStringLiteral("无法读取本地文件%1：%2").arg(file.fileName(), file.errorString()));
        if (got == 0) break;
        if (copied == 0 && !part.open(QIODevice::WriteOnly)) throw PartError(partPath, part);
        errno = 0;
        if (part.write(buffer.constData(), got) != got) throw PartError(partPath, part, errno);
        if (onBytes) onBytes(parts.count, QByteArrayView(buffer.constData(), got));
        copied += got;
    }
    if (copied > 0 && !part.commit()) throw PartError(partPath, part);
    return copied;
}

}  // namespace

QString PartFileName(int index) { return QStringLiteral("T_BlockList") + QString::number(index); }

QString PartSet::PathOf(int index) const { return QDir(folder).filePath(PartFileName(index)); }

qint64 PartSet::SizeOf(int index) const {
    if (index < count - 1) return partSize;
    // With fileSize 250, partSize 100 and count 3, index 2 gives 250 - 200 = 50. The index is not
    // checked against count.
    return fileSize - qint64(count - 1) * partSize;
}

PartSet CutParts(const QString& localPath, const QString& partFolder, qint64 partSize, const PartBytes& onBytes) {
    if (!QDir().mkpath(partFolder)) throw LocalFileError(QStringLiteral("无法创建分片文件夹%1！").arg(partFolder));
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        throw LocalFileError(QStringLiteral("无法打开本地文件%1：%2").arg(localPath, file.errorString()));
    PartSet parts;
    parts.folder = partFolder;
    parts.partSize = partSize;
    QByteArray buffer(kReadBufferSize, Qt::Uninitialized);
    for (;;) {
        const qint64 copied = CutOnePart(file, parts, buffer, onBytes);
        if (copied == 0) break;
        parts.fileSize += copied;
        ++parts.count;
        if (copied < partSize) break;
    }
    return parts;
}
