#include "stores/LocalDownloadName.h"

#include <QFileInfo>

#include "transfer/TemporaryNames.h"

QString LocalDownloadPath(const QString& targetPath) {
    const QFileInfo target(targetPath);
    return target.path() + u'/' + TemporaryNames::NameHash(target.fileName()) + u'.' + TemporaryNames::NextAttempt() +
           QStringLiteral(".download");
}

QString LocalNameTooLong(const QString& name) {
#ifdef Q_OS_WIN
    const qsizetype length = name.size();
    const QString unit = QStringLiteral("个字符");
#else
    const qsizetype length = name.toUtf8().size();
    const QString unit = QStringLiteral("字节");
#endif
    if (length <= kLocalNameMax) return {};
    return QStringLiteral("文件名“%1”有%2%3，超过本地文件名%4%3的上限")
        .arg(name)
        .arg(length)
        .arg(unit)
        .arg(kLocalNameMax);
}
