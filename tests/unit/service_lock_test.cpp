// The service's lock in its runtime folder: one holder at a time, and nothing another account
// could plant under its name (a link, a folder, a file it cannot open) stops a start.
#include "platform/service_places.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "support/ByteFiles.h"
#include "support/QtPrinters.h"

namespace {

// The cases share one sequence: plant something at the lock's path, take the lock, check what now
// lies there, try again while the first holder lives, then release it and take it once more.
TEST(ServiceLock, TakenOnceAndTakenBackFromWhatWasPlanted) {
    struct Case {
        const char* what;
        std::function<void(const QString& lockPath, const QString& victim)> plant;
    };
    const QList<Case> cases{
        {"nothing there", [](const QString&, const QString&) {}},
        {"a link to another file",
         [](const QString& lock, const QString& victim) { ASSERT_TRUE(QFile::link(victim, lock)); }},
        {"a folder", [](const QString& lock, const QString&) { ASSERT_TRUE(QDir().mkdir(lock)); }},
        {"a file nobody may open",
         [](const QString& lock, const QString&) {
             ASSERT_TRUE(WriteFileBytes(lock, QByteArray("x")));
             // Mode 0 stops an ordinary account from opening the file; root passes over mode bits,
             // so a run as root does not meet the refusal.
             ASSERT_EQ(::chmod(lock.toLocal8Bit().constData(), 0), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir runtime;
        const QString lockPath = runtime.filePath(QStringLiteral("service.lock"));
        const QString victim = runtime.filePath(QStringLiteral("victim"));
        ASSERT_TRUE(WriteFileBytes(victim, QByteArray("keep")));
        c.plant(lockPath, victim);
        std::string why;
        auto first = platform::AcquireServiceLock(runtime.path().toStdString(), why);
        ASSERT_NE(first, nullptr) << why;
        EXPECT_EQ(ReadFileBytes(victim), QByteArray("keep"));
        struct stat info {};
        // lstat, because stat would follow a link left in place to the victim, itself a regular
        // file, and the next check would pass.
        ASSERT_EQ(::lstat(lockPath.toLocal8Bit().constData(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u) << "another account could open it and hold its lock";
        // Both attempts come from this process, so the lock has to conflict within one process;
        // fcntl record locks alone would let the second through.
        EXPECT_EQ(platform::AcquireServiceLock(runtime.path().toStdString(), why), nullptr);
        EXPECT_NE(why.find("held by another running service"), std::string::npos) << why;
        // Dropping the handle must free the lock, with no process exit to help.
        first.reset();
        EXPECT_NE(platform::AcquireServiceLock(runtime.path().toStdString(), why), nullptr) << why;
    }
}

}  // namespace
