#include "config/StorageDialogRules.h"

namespace StorageDialogRules {

QString NormalizePortText(const QString& text) {
    bool ok = false;
    const int port = text.toInt(&ok, 10);
    if (!ok || port <= 1) return QStringLiteral("21");
    return QString::number(port);
}

QString DefaultLocalFolder(const QString& productCodeText) {
    return QStringLiteral("D:\\澄枫软件") + productCodeText + QStringLiteral("\\服务器\\MyFile\\");
}

QString DefaultRemoteFolder(const QString& productCodeText, const QString& customerName) {
    return QStringLiteral("u_FileBackup/") + productCodeText + u'/' + customerName;
}

}  // namespace StorageDialogRules
