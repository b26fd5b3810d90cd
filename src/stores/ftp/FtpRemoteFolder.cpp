/*
 * Splits a remote folder path into levels and walks the connection down them, so each level is
 * resolved against the one entered before it.
 */
#include "stores/ftp/FtpRemoteFolder.h"

#include <optional>

#include "net/FtpClient.h"

QStringList FtpFolderLevels(const QString& folder) {
    QStringList levels = folder.split(u'/', Qt::SkipEmptyParts);
    // "/a/b" gives "/a" and "b"; "/" alone gives no level, which EnterFtpFolder refuses.
    if (folder.startsWith(u'/') && !levels.isEmpty()) levels.first().prepend(u'/');
    return levels;
}

namespace {

void EnterLevel(FtpClient& client, const QString& level) {
    try {
        client.ChangeDir(level);
        return;
    } catch (const FtpReplyError&) {
        // Not there yet (or not enterable): make it, then try once more.
    }
    // Kept outside the handler so the refusal outlives it. Only server replies are caught; other
    // errors pass straight through.
    std::optional<FtpReplyError> mkdRefused;
    try {
        client.MakeDir(level);
    } catch (const FtpReplyError& refused) {
        mkdRefused = refused;
    }
    try {
        client.ChangeDir(level);
    } catch (const FtpReplyError&) {
        if (mkdRefused) throw *mkdRefused;
        throw;
    }
}

}  // namespace

void EnterFtpFolder(FtpClient& client, const QString& folder) {
    const QStringList levels = FtpFolderLevels(folder);
    if (levels.isEmpty()) throw AppError(QStringLiteral("ftp服务器上的文件夹名为空！"));
    for (const QString& level : levels) EnterLevel(client, level);
}
