#include "stores/baidu/BaiduParts.h"

#include <QCryptographicHash>
#include <QFile>

#include "base/AppError.h"
#include "base/LocalFileError.h"

namespace {

QString Hex(const QCryptographicHash& hash) { return QString::fromLatin1(hash.result().toHex()); }

}  // namespace

BaiduPartSet CutBaiduParts(const QString& localPath, const QString& partFolder) {
    QCryptographicHash whole(QCryptographicHash::Md5);
    QCryptographicHash partHash(QCryptographicHash::Md5);
    QStringList partMd5s;
    int hashedPart = 0;
    // Bytes must arrive in part order from index 0, since a change of index is what closes the
    // previous part's hash.
    const auto hashBytes = [&](int partIndex, QByteArrayView bytes) {
        if (partIndex != hashedPart) {
            partMd5s.append(Hex(partHash));
            partHash.reset();
            hashedPart = partIndex;
        }
        partHash.addData(bytes);
        whole.addData(bytes);
    };
    BaiduPartSet parts;
    static_cast<PartSet&>(parts) = CutParts(localPath, partFolder, kBaiduPartSize, hashBytes);
    // No index change follows the last part, so its hash is closed here: 9 MiB gives two sums in
    // the callback and the third, for the last 1 MiB, here.
    if (parts.count > 0) partMd5s.append(Hex(partHash));
    parts.partMd5s = partMd5s;
    parts.fileMd5 = Hex(whole);
    return parts;
}

QString Md5OfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LocalFileError(QStringLiteral("无法打开本地文件%1：%2").arg(path, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        throw LocalFileError(QStringLiteral("无法读取本地文件%1：%2").arg(file.fileName(), file.errorString()));
    return Hex(hash);
}
