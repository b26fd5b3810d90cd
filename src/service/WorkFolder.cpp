#include "service/WorkFolder.h"

#include <QDir>
#include <QFileInfo>

#include "base/ProcessValues.h"
#include "logs/LocationCodes.h"
#include "service/TransferService.h"
#include "transfer/StatusTexts.h"

namespace WorkFolder {

namespace {

QString FolderOf(const TransferService& service) {
    const ServiceSettings& settings = service.settings;
    return settings.IsBackup() ? settings.Bak_path : settings.Restore_path;
}

QString FolderWord(const TransferService& service) {
    return service.settings.IsBackup() ? QStringLiteral("备份文件夹") : QStringLiteral("恢复文件夹");
}

}  // namespace

bool Readable(const QString& folder) {
    if (folder.isEmpty()) return false;
    const QFileInfo info(folder);
    return info.isDir() && info.isReadable();
}

bool ReadyForRestore(const QString& folder) {
    if (Readable(folder)) return true;
    QDir dir(QDir::cleanPath(folder));
    if (dir.exists()) return false;  // there but unreadable
    const QString last = dir.dirName();
    if (last.isEmpty() || !dir.cdUp() || !Readable(dir.path())) return false;
    return dir.mkdir(last) && Readable(folder);
}

bool Ready(const TransferService& service) {
    const ServiceSettings& settings = service.settings;
    // An empty folder is refused by the start check; nothing to watch here.
    if (FolderOf(service).isEmpty()) return true;
    return settings.IsBackup() ? Readable(settings.Bak_path) : ReadyForRestore(settings.Restore_path);
}

void ReportAway(TransferService& service) {
    const QString folder = FolderOf(service);
    if (!service.state.workFolderAway) {
        service.state.workFolderAway = true;
        service.WriteErrorLog(LocationCode::kWorkFolder, FolderWord(service) + QStringLiteral("无法访问，") +
                                                             QStringLiteral("暂停判断图文，恢复后继续：") + folder);
    }
    service.Status().StatusEntry(EntryKind::kFailure,
                                 FolderWord(service) + QStringLiteral("无法访问(60秒后自动重试)：") + folder);
    service.Values().workerState = 3;
}

void MarkBack(TransferService& service) { service.state.workFolderAway = false; }

}  // namespace WorkFolder
