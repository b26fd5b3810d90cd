/*
 * Tells a working folder that is away from a picture that is missing, so that an outage does not
 * get rows given up. The namespace functions ask the disk on each call and keep no state, though
 * the restore check may also create a directory. FolderOutage holds the memory between calls:
 * Report logs the first meeting with an outage and sends the worker to wait, and Over ends the
 * outage so that the next one is logged again.
 */
#include "service/WorkFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "logs/LocationCodes.h"
#include "service/RetryClock.h"
#include "service/ServiceObserver.h"
#include "service/StatusModel.h"
#include "service/WorkerContext.h"
#include "service/WorkerState.h"
#include "transfer/StatusTexts.h"

namespace WorkFolder {

namespace {

QString FolderOf(const ServiceSettings& settings) {
    return settings.IsBackup() ? settings.Bak_path : settings.Restore_path;
}

QString FolderWord(const ServiceSettings& settings) {
    return settings.IsBackup() ? QStringLiteral("备份文件夹") : QStringLiteral("恢复文件夹");
}

}  // namespace

bool Readable(const QString& folder) {
    if (folder.isEmpty()) return false;
    const QFileInfo info(folder);
    return info.isDir() && info.isReadable();
}

bool HoldsFiles(const QString& folder) {
    // The first file found ends the look: a folder of many pictures costs one read.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    return it.hasNext();
}

bool HoldsBackupFiles(const ServiceSettings& settings) {
    return Readable(settings.Bak_path) && HoldsFiles(settings.Bak_path);
}

bool ReadyForRestore(const QString& folder) {
    if (Readable(folder)) return true;
    // Cleaning drops a trailing separator, so "D:/Pics/Restore/" yields the last name "Restore"
    // rather than an empty one; that level is made only when "D:/Pics" is readable.
    QDir dir(QDir::cleanPath(folder));
    if (dir.exists()) return false;  // there but unreadable
    const QString last = dir.dirName();
    if (last.isEmpty() || !dir.cdUp() || !Readable(dir.path())) return false;
    return dir.mkdir(last) && Readable(folder);
}

bool Ready(const ServiceSettings& settings) {
    // An empty folder is refused by the start check; nothing to watch here.
    if (FolderOf(settings).isEmpty()) return true;
    return settings.IsBackup() ? Readable(settings.Bak_path) : ReadyForRestore(settings.Restore_path);
}

bool Judgeable(const ServiceSettings& settings) {
    return settings.IsBackup() ? HoldsBackupFiles(settings) : Ready(settings);
}

}  // namespace WorkFolder

void FolderOutage::Report(const WorkerContext& context) {
    const ServiceSettings& settings = context.Settings();
    const QString folder = WorkFolder::FolderOf(settings);
    const bool empty = WorkFolder::Readable(folder);
    const QString word = WorkFolder::FolderWord(settings);
    const QString state = empty ? QStringLiteral("中没有任何文件") : QStringLiteral("无法访问");
    if (!reported_) {
        reported_ = true;
        context.WriteErrorLog(LocationCode::kWorkFolder,
                              word + state + QStringLiteral("，暂停判断图文，恢复后继续：") + folder);
    }
    context.status.StatusEntry(EntryKind::Failure, word + state + RetryClock::RetryWords() + u'：' + folder);
    // Over receives no settings, so the word is kept here for its message to the observer.
    word_ = word;
    // An exception from the observer is logged here; escaping, it would skip the move to Waiting
    // below.
    if (observer_) context.RunLogged([&] { observer_->FolderAway(word, folder, true); });
    context.state.Move(WorkerState::Waiting);
}

void FolderOutage::Over() {
    // The flag is tested before it is cleared, so repeated calls while the folder is fine tell the
    // observer nothing.
    if (reported_ && observer_) observer_->FolderAway(word_, {}, false);
    reported_ = false;
}
