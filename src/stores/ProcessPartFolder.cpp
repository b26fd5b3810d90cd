#include "stores/ProcessPartFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <mutex>

#include "base/LocalFileError.h"
#include "config/PrivateFiles.h"

namespace {

// Names earlier runs gave their part folders: "p<id>", "p<id>v<n>" of earlier releases, and
// "p<id>-<random>" of this one. The process id is all that says whose a folder is.
qint64 MakerOf(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^p(\\d{1,10})(?:v\\d+|-[a-z0-9]+)?$"));
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// What earlier runs left in the parent: only names of the program's own, only of processes
// that no longer run, each removed as itself.
void ClearLeftovers(const QString& parent) {
    const qint64 self = QCoreApplication::applicationPid();
    const QStringList names =
        QDir(parent).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const qint64 maker = MakerOf(name);
        if (maker < 0 || maker == self || PrivateFiles::ProcessRuns(maker)) continue;
        PrivateFiles::RemoveTree(QDir(parent).filePath(name));
    }
}

// The parent itself must be a folder: a link planted in its place is removed as itself.
void MakeParent(const QString& parent) {
    const QFileInfo info(parent);
    if (info.isSymLink() || (info.exists() && !info.isDir())) PrivateFiles::RemoveTree(parent);
}

// Remembers the folders handed out: a run's are removed when the run ends, the rest at the
// end of the process.
class OwnPartFolders {
public:
    QString FolderFor(const QString& parent, quint64 run) {
        std::lock_guard lock(mutex_);
        const QString key = parent + u'|' + QString::number(run);
        if (const auto found = made_.constFind(key); found != made_.cend()) return *found;
        MakeParent(parent);
        if (!cleared_.contains(parent)) ClearLeftovers(parent);
        const QString prefix = QStringLiteral("p") + QString::number(QCoreApplication::applicationPid()) + u'-';
        QString why;
        const QString folder = PrivateFiles::MakeFreshFolder(parent, prefix, &why);
        if (folder.isEmpty())
            throw LocalFileError(QStringLiteral("无法创建分片文件夹%1：%2").arg(QDir::toNativeSeparators(parent), why));
        cleared_.insert(parent);
        made_.insert(key, folder);
        if (run != 0) runs_[run].insert(key);
        return folder;
    }
    void EndRun(quint64 run) {
        QStringList folders;
        {
            std::lock_guard lock(mutex_);
            for (const QString& key : runs_.take(run)) folders.append(made_.take(key));
        }
        for (const QString& folder : std::as_const(folders)) PrivateFiles::RemoveTree(folder);
    }
    ~OwnPartFolders() {
        for (const QString& folder : std::as_const(made_)) {
            PrivateFiles::RemoveTree(folder);
            QDir().rmdir(QFileInfo(folder).path());  // only when no other copy still has a folder there
        }
    }

private:
    std::mutex mutex_;
    QHash<QString, QString> made_;  // parent and run -> the folder made
    QSet<QString> cleared_;         // parents whose leftovers are gone
    QHash<quint64, QSet<QString>> runs_;
};

OwnPartFolders& Registry() {
    static OwnPartFolders registry;
    return registry;
}

std::atomic<quint64> g_lastRun{0};
thread_local quint64 t_run = 0;  // the PartFolderRun of this thread, 0 for none

}  // namespace

QString ProcessPartFolder(const QString& programFolder, const QString& folderName) {
    return Registry().FolderFor(QDir(programFolder).filePath(folderName), t_run);
}

PartFolderRun::PartFolderRun() : number_(++g_lastRun) { t_run = number_; }

PartFolderRun::~PartFolderRun() {
    t_run = 0;
    Registry().EndRun(number_);
}
