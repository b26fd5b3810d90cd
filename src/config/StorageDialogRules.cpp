/*
 * Works out the storage dialog's port text and its suggested folders from plain strings, without
 * touching a disk or a window.
 */
#include "config/StorageDialogRules.h"

#include "platform/storage_defaults.h"

namespace StorageDialogRules {

QString NormalizePortText(const QString& text) {
    bool ok = false;
    // Base 10 keeps a leading zero from meaning octal; a number too large for int also clears ok
    // and ends as "21".
    const int port = text.toInt(&ok, 10);
    if (!ok || port <= 1) return QStringLiteral("21");
    return QString::number(port);
}

QString DefaultLocalFolder(const QString& productCodeText) {
    const QChar separator = QLatin1Char(platform::FolderSeparator());
    return QString::fromUtf8(platform::DefaultPictureFolderRoot()) + productCodeText + separator +
           QStringLiteral("服务器") + separator + QStringLiteral("MyFile") + separator;
}

QString DefaultRemoteFolder(const QString& productCodeText, const QString& customerName) {
    return QStringLiteral("u_FileBackup/") + productCodeText + u'/' + customerName;
}

}  // namespace StorageDialogRules
