#include "stores/ProcessPartFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QSet>
#include <atomic>
#include <mutex>

namespace {

// Remembers the folders handed out: a run's are removed when the run ends, the rest at the
// end of the process.
class OwnPartFolders {
public:
    void Add(const QString& folder, quint64 run) {
        std::lock_guard lock(mutex_);
        folders_.insert(folder);
        if (run != 0) runs_[run].insert(folder);
    }
    void EndRun(quint64 run) {
        QSet<QString> folders;
        {
            std::lock_guard lock(mutex_);
            folders = runs_.take(run);
            for (const QString& folder : std::as_const(folders)) folders_.remove(folder);
        }
        for (const QString& folder : std::as_const(folders)) QDir(folder).removeRecursively();
    }
    ~OwnPartFolders() {
        for (const QString& folder : std::as_const(folders_)) {
            QDir(folder).removeRecursively();
            const QString parent = QFileInfo(folder).path();
            QDir().rmdir(parent);  // only when no other copy still has a folder there
        }
    }

private:
    std::mutex mutex_;
    QSet<QString> folders_;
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
    QString name = QStringLiteral("p") + QString::number(QCoreApplication::applicationPid());
    if (t_run != 0) name += QStringLiteral("v") + QString::number(t_run);
    const QString folder = QDir(QDir(programFolder).filePath(folderName)).filePath(name);
    Registry().Add(folder, t_run);
    return folder;
}

PartFolderRun::PartFolderRun() : number_(++g_lastRun) { t_run = number_; }

PartFolderRun::~PartFolderRun() {
    t_run = 0;
    Registry().EndRun(number_);
}
