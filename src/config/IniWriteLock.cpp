/*
 * Takes the process-wide mutex first and then the lock file beside the ini, so at most one thread
 * of this process waits for a lock file at a time.
 */
#include "config/IniWriteLock.h"

#include <QDir>

#include "base/AppError.h"

namespace {

std::mutex& ProcessWriters() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

IniWriteLock::IniWriteLock(const QString& iniPath)
    : inProcess_(ProcessWriters()), file_(iniPath + QStringLiteral(".lock")) {
    if (file_.tryLock(kWaitMs)) return;
    const QString reason = file_.error() == QLockFile::LockFailedError ? QStringLiteral("another program is writing it")
                                                                       : QStringLiteral("its lock file cannot be made");
    throw AppError(QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(iniPath) + QStringLiteral(": ") +
                   reason);
}

// The mutex is released after this body, when the members are destroyed.
IniWriteLock::~IniWriteLock() { file_.unlock(); }
