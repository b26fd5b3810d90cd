#include "stores/VerificationFile.h"

#include <QDir>
#include <QSaveFile>

#include "base/AppError.h"

namespace VerificationFile {

QByteArray Content(const QString& customerName, const QString& storeLine, const QString& warningLine,
                   const QString& timeText) {
    QByteArray content;
    for (const QString& line : {customerName + QStringLiteral("，您好："), storeLine, warningLine, timeText}) {
        content += line.toUtf8() + "\r\n";
    }
    return content;
}

QString Write(const QString& programFolder, const QString& fileName, const QByteArray& content) {
    const QString path = QDir(programFolder).filePath(fileName);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw AppError(QStringLiteral("无法写入验证文件%1：%2").arg(path, file.errorString()));
    return path;
}

}  // namespace VerificationFile
