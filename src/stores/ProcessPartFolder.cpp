#include "stores/ProcessPartFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <mutex>

namespace {

// Remembers the folders handed out and removes them at the end of the process.
class OwnPartFolders {
public:
    void Add(const QString& folder) {
        std::lock_guard lock(mutex_);
        folders_.insert(folder);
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
};

OwnPartFolders& Registry() {
    static OwnPartFolders registry;
    return registry;
}

}  // namespace

QString ProcessPartFolder(const QString& programFolder, const QString& folderName) {
    const QString folder = QDir(QDir(programFolder).filePath(folderName))
                               .filePath(QStringLiteral("p") + QString::number(QCoreApplication::applicationPid()));
    Registry().Add(folder);
    return folder;
}
