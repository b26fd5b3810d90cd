#include "stores/ftp/FtpRemoteFolder.h"

#include <optional>

#include "net/FtpClient.h"
#include "net/FtpSocketError.h"
#include "stores/FailureKind.h"

QStringList FtpFolderLevels(const QString& folder) {
    QStringList levels = folder.split(u'/', Qt::SkipEmptyParts);
    // "/a/b" gives "/a" and "b"; "/" alone gives no level, which EnterFtpFolder refuses.
    if (folder.startsWith(u'/') && !levels.isEmpty()) levels.first().prepend(u'/');
    return levels;
}

namespace {

// Whether the level had to be made.
bool EnterLevel(FtpClient& client, const QString& level) {
    try {
        client.ChangeDir(level);
        return false;
    } catch (const FtpReplyError&) {
        // Not there yet (or not enterable): make it, then try once more.
    }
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
    return true;
}

// A folder that is there is entered with one CWD of all its levels; only a folder that
// cannot be entered so goes level by level.
bool EnterWholeFolder(FtpClient& client, const QStringList& levels) {
    if (levels.size() < 2) return false;
    try {
        client.ChangeDir(levels.join(u'/'));
        return true;
    } catch (const FtpReplyError&) {
        return false;  // the current folder is unchanged
    }
}

}  // namespace

bool EnterFtpFolder(FtpClient& client, const QString& folder) {
    const QStringList levels = FtpFolderLevels(folder);
    if (levels.isEmpty()) throw AppError(QStringLiteral("ftp服务器上的文件夹名为空！"));
    if (EnterWholeFolder(client, levels)) return false;
    bool made = false;
    for (const QString& level : levels) made = EnterLevel(client, level) || made;
    return made;
}

void EnterExistingFtpFolder(FtpClient& client, const QString& folder) {
    const QStringList levels = FtpFolderLevels(folder);
    if (levels.isEmpty()) throw AppError(QStringLiteral("ftp服务器上的文件夹名为空！"));
    if (EnterWholeFolder(client, levels)) return;
    for (const QString& level : levels) {
        try {
            client.ChangeDir(level);
        } catch (const FtpReplyError& e) {
            throw ServiceRefusal(
                QStringLiteral("ftp服务器上没有文件夹“%1”（恢复时不新建）：%2").arg(folder, ErrorText(e)),
                OutcomeKind::FolderAway);
        }
    }
}

bool FtpFolderHoldsFiles(FtpClient& client) {
    // A few names are enough to tell; the listing is not read past them.
    constexpr qint64 kEnoughBytes = 4096;
    try {
        if (client.HasFeature(QStringLiteral("MLST"))) {
            bool cut = false;
            return !client.ListFiles(kEnoughBytes, &cut).isEmpty() || cut;
        }
        return !client.List(kEnoughBytes).isEmpty();
    } catch (const FtpReplyError& e) {
        if (e.Reply().IsEmptyFolderListing()) return false;
        throw;
    } catch (const FtpSocketError&) {
        throw;
    } catch (const AppError&) {
        return true;  // the names went past the few bytes asked for
    }
}
