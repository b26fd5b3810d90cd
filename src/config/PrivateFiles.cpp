/*
 * Puts Qt types around the platform's file calls and builds whole-file saving on them. The helpers
 * hand the descriptor they get to a QFile and pass an error text back through why when the caller
 * gave one. SafeSaveFile goes through open(), the writes and commit(); its temporary_ is set once
 * open() succeeds and cleared by commit(), so a name still held in the destructor means an
 * unfinished save to remove.
 */
#include "config/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <string>

#include "platform/private_files.h"

namespace PrivateFiles {
namespace {

void Tell(QString* why, const std::string& error) {
    if (why) *why = QString::fromStdString(error);
}

// AutoCloseHandle gives the descriptor to the QFile, so closing the file closes it too. A negative
// descriptor means that the platform call failed.
bool OpenOn(QFile& file, int fd, QIODevice::OpenMode mode) {
    if (fd < 0) return false;
    return file.open(fd, mode, QFileDevice::AutoCloseHandle);
}

}  // namespace

QString MakeFreshFolder(const QString& parent, const QString& prefix, QString* why) {
    if (!QDir().mkpath(parent)) {
        if (why) *why = QStringLiteral("无法创建文件夹%1").arg(QDir::toNativeSeparators(parent));
        return {};
    }
    std::string error;
    const std::string made = platform::MakeFreshFolder(parent.toStdString(), prefix.toStdString(), &error);
    if (made.empty()) Tell(why, error);
    return QDir::fromNativeSeparators(QString::fromStdString(made));
}

bool RemoveTree(const QString& path, QString* why) {
    std::string error;
    if (platform::RemoveTree(path.toStdString(), &error)) return true;
    Tell(why, error);
    return false;
}

bool OpenFresh(QFile& file, const QString& path, QIODevice::OpenMode mode, unsigned permissions, QString* why) {
    std::string error;
    file.setFileName(path);
    if (OpenOn(file, platform::CreateFreshFile(path.toStdString(), permissions, &error), mode)) return true;
    // When the platform call gave no reason, QFile's own text is used.
    Tell(why, error.empty() ? file.errorString().toStdString() : error);
    return false;
}

bool OpenPlain(QFile& file, const QString& path, QIODevice::OpenMode mode, QString* why) {
    std::string error;
    file.setFileName(path);
    if (OpenOn(file, platform::OpenPlainFile(path.toStdString(), mode.testFlag(QIODevice::Append), &error), mode))
        return true;
    Tell(why, error.empty() ? file.errorString().toStdString() : error);
    return false;
}

bool ReplaceByRename(const QString& from, const QString& to, QString* why) {
    std::string error;
    if (platform::ReplaceByRename(from.toStdString(), to.toStdString(), &error)) return true;
    Tell(why, error);
    return false;
}

bool ProcessRuns(qint64 processId) { return platform::ProcessRuns(processId); }

}  // namespace PrivateFiles

SafeSaveFile::SafeSaveFile(QString path, unsigned permissions)
    : finalPath_(std::move(path)), permissions_(permissions) {}

SafeSaveFile::~SafeSaveFile() {
    if (temporary_.isEmpty()) return;
    close();
    PrivateFiles::RemoveTree(temporary_);
}

bool SafeSaveFile::open(OpenMode mode) {
    // Short whatever the final name: a name near the file system's limit still fits.
    const QString folder = QFileInfo(finalPath_).path();
    for (int attempt = 0; attempt < 8; ++attempt) {
        // For /data/config.ini the candidate is /data/. followed by random characters and .save.
        // Being in the same folder, it can be renamed in commit() without crossing file systems.
        const QString candidate = folder + QStringLiteral("/.") + QString::fromStdString(platform::RandomNamePart(12)) +
                                  QStringLiteral(".save");
        std::string error;
        const int fd = platform::CreateFreshFile(candidate.toStdString(), permissions_, &error);
        if (fd < 0) {
            error_ = QString::fromStdString(error);
            // exists() follows links and is false for a dangling one, so isSymLink() is asked too.
            // A failure with the name still free ends the loop at once, as another name would not
            // help.
            if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink()) continue;  // taken: another name
            return false;
        }
        setFileName(candidate);
        if (!QFile::open(fd, mode | QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            error_ = QFile::errorString();
            PrivateFiles::RemoveTree(candidate);
            return false;
        }
        temporary_ = candidate;
        error_.clear();
        return true;
    }
    return false;
}

bool SafeSaveFile::commit() {
    // A second commit() ends here as well, since the first clears temporary_ whatever its outcome.
    // An error kept from open() is not overwritten.
    if (temporary_.isEmpty()) {
        if (error_.isEmpty()) error_ = QStringLiteral("not open");
        return false;
    }
    // QFile's buffer must reach the system before the sync, and the sync comes before the rename,
    // so that the final name is not given to data still waiting to be written.
    const bool flushed = flush() && error() == QFileDevice::NoError && platform::SyncToDisk(handle());
    if (!flushed) error_ = QFile::errorString();
    close();
    std::string error;
    if (flushed && platform::ReplaceByRename(temporary_.toStdString(), finalPath_.toStdString(), &error)) {
        // The temporary name is gone after the rename; clearing it leaves the destructor nothing
        // to remove.
        temporary_.clear();
        return true;
    }
    if (flushed) error_ = QString::fromStdString(error);
    PrivateFiles::RemoveTree(temporary_);
    temporary_.clear();
    return false;
}

QString SafeSaveFile::errorString() const { return error_.isEmpty() ? QFile::errorString() : error_; }
