/*
 * Splits a local file into part files on disk and answers how many parts a size makes, where each
 * lies and how long it is. CutFtpParts keeps one open file and one buffer and calls CutOnePart
 * repeatedly; the file's read position, carried from call to call, makes each part start where the
 * last one ended.
 */
#include "stores/ftp/FtpParts.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "app/AppError.h"

namespace {

constexpr qint64 kReadBufferSize = 64 * 1024;

// Copies up to kFtpPartSize bytes from the file into a new part file. Returns the bytes
// copied; 0 at the end of the file, and then no part file is written.
qint64 CutOnePart(QFile& file, const QString& partPath, QByteArray& buffer) {
    QSaveFile part(partPath);
    qint64 copied = 0;
    while (copied < kFtpPartSize) {
        // The smaller of the two limits keeps a part from running over its size after short reads.
        const qint64 got = file.read(buffer.data(), qMin(kReadBufferSize, kFtpPartSize - copied));
        if (got < 0) throw AppError(QStringLiteral("无法读取本地文件%1：%2").arg(file.fileName(), file.errorString()));
        if (got == 0) break;
        // Opened only once bytes are in hand, so a read at the end of the file leaves nothing
        // behind.
        if (copied == 0 && !part.open(QIODevice::WriteOnly))
            throw AppError(QStringLiteral("无法写入分片文件%1：%2").arg(partPath, part.errorString()));
        if (part.write(buffer.constData(), got) != got)
            throw AppError(QStringLiteral("无法写入分片文件%1：%2").arg(partPath, part.errorString()));
        copied += got;
    }
    // Until the commit an older part file of this name stays as it was; an error thrown earlier
    // discards the new bytes.
    if (copied > 0 && !part.commit())
        throw AppError(QStringLiteral("无法写入分片文件%1：%2").arg(partPath, part.errorString()));
    return copied;
}

}  // namespace

QString FtpPartFileName(int index) { return QStringLiteral("T_BlockList") + QString::number(index); }

int FtpPartCount(qint64 fileSize) {
    if (fileSize <= 0) return 0;
    // 2,500,000 bytes make 2 full parts and a rest of 402,848, so 3 parts.
    return static_cast<int>(fileSize / kFtpPartSize + (fileSize % kFtpPartSize >= 1 ? 1 : 0));
}

QString FtpPartSet::PathOf(int index) const { return QDir(folder).filePath(FtpPartFileName(index)); }

// Holds for indexes from 0 to count - 1.
qint64 FtpPartSet::SizeOf(int index) const {
    if (index < count - 1) return kFtpPartSize;
    return fileSize - qint64(count - 1) * kFtpPartSize;
}

FtpPartSet CutFtpParts(const QString& localPath, const QString& partFolder) {
    if (!QDir().mkpath(partFolder)) throw AppError(QStringLiteral("无法创建分片文件夹%1！").arg(partFolder));
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法打开本地文件%1：%2").arg(localPath, file.errorString()));
    FtpPartSet parts;
    parts.folder = partFolder;
    QByteArray buffer(kReadBufferSize, Qt::Uninitialized);
    for (;;) {
        const qint64 copied = CutOnePart(file, parts.PathOf(parts.count), buffer);
        if (copied == 0) break;
        parts.fileSize += copied;
        ++parts.count;
        // A short part is the last. A file of exactly 2,097,152 bytes has none, so a third call
        // returns 0 and ends the loop with count 2.
        if (copied < kFtpPartSize) break;
    }
    return parts;
}
