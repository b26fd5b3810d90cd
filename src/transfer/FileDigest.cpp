/*
 * Hashes a local file in pieces and compares the result with the byte count and MD5 that a sink
 * gathered while a copy was being fetched, so neither side has to be held in memory whole.
 */
#include "transfer/FileDigest.h"

#include <QFile>

namespace {

constexpr qint64 kPiece = 1024 * 1024;

}  // namespace

std::optional<QByteArray> Md5OfLocalFile(const QString& path, const std::function<bool()>& stopAsked) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray piece;
    while (!file.atEnd()) {
        if (stopAsked && stopAsked()) return std::nullopt;
        piece = file.read(kPiece);
        // An empty read counts as a failure just when the device also reports an error.
        if (piece.isEmpty() && file.error() != QFileDevice::NoError) return std::nullopt;
        hash.addData(piece);
    }
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return hash.result().toHex();
}

// Opened here because QIODevice refuses writes to a device that is not open.
Md5Sink::Md5Sink() { open(QIODevice::WriteOnly); }

qint64 Md5Sink::writeData(const char* data, qint64 length) {
    hash_.addData(QByteArrayView(data, length));
    count_ += length;
    return length;
}

ContentAnswer CompareWithLocal(const LocalFile& local, qint64 remoteBytes, const QByteArray& remoteMd5,
                               const std::function<bool()>& stopAsked) {
    using Kind = ContentAnswer::Kind;
    const std::optional<QByteArray> localMd5 = Md5OfLocalFile(local.path, stopAsked);
    // A stop during the hashing also yields no value, so it ends as Failed too.
    if (!localMd5) return {Kind::Failed, QStringLiteral("无法读取本地图文")};
    // The size compared is the one passed in with local, not a count of the bytes just hashed.
    if (remoteBytes != local.size)
        return {Kind::Differs, QStringLiteral("下载得到%1字节，本地%2字节").arg(remoteBytes).arg(local.size)};
    if (remoteMd5 != *localMd5)
        return {
            Kind::Differs,
            QStringLiteral("MD5本地%1，存储上%2").arg(QString::fromLatin1(*localMd5), QString::fromLatin1(remoteMd5))};
    return {Kind::Same, {}};
}
