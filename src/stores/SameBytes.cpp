#include "stores/SameBytes.h"

#include <QFile>

#include "base/AppError.h"

namespace {

void OpenOrThrow(QFile& file) {
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法读取文件：%1（%2）！").arg(file.fileName(), file.errorString()));
}

}  // namespace

bool SameBytes(const QString& path, const QString& otherPath) {
    constexpr qint64 kChunk = 1 << 20;
    QFile file(path);
    QFile other(otherPath);
    OpenOrThrow(file);
    OpenOrThrow(other);
    if (file.size() != other.size()) return false;
    while (!file.atEnd()) {
        const QByteArray bytes = file.read(kChunk);
        const QByteArray otherBytes = other.read(kChunk);
        if (bytes.isEmpty() && file.error() != QFileDevice::NoError)
            throw AppError(QStringLiteral("无法读取文件：%1（%2）！").arg(path, file.errorString()));
        if (bytes != otherBytes) return false;
    }
    return true;
}
