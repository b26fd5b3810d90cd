#include "stores/baidu/BaiduParts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "app/AppError.h"

namespace {

constexpr qint64 kReadBufferSize = 64 * 1024;

QString Hex(const QCryptographicHash& hash) { return QString::fromLatin1(hash.result().toHex()); }

AppError ReadError(const QFile& file) {
    return AppError(QStringLiteral("无法读取本地文件%1：%2").arg(file.fileName(), file.errorString()));
}

AppError PartError(const QString& partPath, const QSaveFile& part) {
    return AppError(QStringLiteral("无法写入分片文件%1：%2").arg(partPath, part.errorString()));
}

// Copies up to one part from the file into a new part file, feeding the whole-file hash as
// it goes. Returns the bytes copied; 0 at the end of the file, and then no part is written.
qint64 CutOnePart(QFile& file, const QString& partPath, QByteArray& buffer, QCryptographicHash& whole,
                  QString& partMd5) {
    QSaveFile part(partPath);
    QCryptographicHash partHash(QCryptographicHash::Md5);
    qint64 copied = 0;
    while (copied < kBaiduPartSize) {
        const qint64 got = file.read(buffer.data(), qMin(kReadBufferSize, kBaiduPartSize - copied));
        if (got < 0) throw ReadError(file);
        if (got == 0) break;
        if (copied == 0 && !part.open(QIODevice::WriteOnly)) throw PartError(partPath, part);
        if (part.write(buffer.constData(), got) != got) throw PartError(partPath, part);
        const QByteArrayView bytes(buffer.constData(), got);
        partHash.addData(bytes);
        whole.addData(bytes);
        copied += got;
    }
    if (copied > 0 && !part.commit()) throw PartError(partPath, part);
    partMd5 = Hex(partHash);
    return copied;
}

}  // namespace

QString BaiduPartFileName(int index) { return QStringLiteral("T_BlockList") + QString::number(index); }

QString BaiduPartSet::PathOf(int index) const { return QDir(folder).filePath(BaiduPartFileName(index)); }

qint64 BaiduPartSet::SizeOf(int index) const {
    if (index < Count() - 1) return kBaiduPartSize;
    return fileSize - qint64(Count() - 1) * kBaiduPartSize;
}

BaiduPartSet CutBaiduParts(const QString& localPath, const QString& partFolder) {
    if (!QDir().mkpath(partFolder)) throw AppError(QStringLiteral("无法创建分片文件夹%1！").arg(partFolder));
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法打开本地文件%1：%2").arg(localPath, file.errorString()));
    BaiduPartSet parts;
    parts.folder = partFolder;
    QCryptographicHash whole(QCryptographicHash::Md5);
    QByteArray buffer(kReadBufferSize, Qt::Uninitialized);
    for (;;) {
        QString partMd5;
        const qint64 copied = CutOnePart(file, parts.PathOf(parts.Count()), buffer, whole, partMd5);
        if (copied == 0) break;
        parts.fileSize += copied;
        parts.partMd5s.append(partMd5);
        if (copied < kBaiduPartSize) break;
    }
    parts.fileMd5 = Hex(whole);
    return parts;
}

QString Md5OfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法打开本地文件%1：%2").arg(path, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file)) throw ReadError(file);
    return Hex(hash);
}
