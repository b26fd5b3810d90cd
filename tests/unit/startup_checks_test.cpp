#include "app/StartupChecks.h"
#include "base/InfoBox.h"
#include "base/ProcessValues.h"
#include "config/IniFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#ifndef _WIN32
#include <sys/file.h>
#endif

namespace {

// Returns at once where a real box would wait for the user, and answers yes to questions.
struct RecordingBox : InfoBox {
    QStringList shown;
    void ShowInfo(const QString& text) override { shown << text; }
    bool AskYesNo(const QString& text) override {
        shown << text;
        return true;
    }
};

// A failed ASSERT leaves only this helper; the calling test goes on.
void Touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

}  // namespace

TEST(CheckSingleInstance, SecondCopyIsRefusedUntilTheFirstEnds) {
    QTemporaryDir dir;
    ProcessValues values;
    values.programFolder = dir.path();
    RecordingBox box;
    std::unique_ptr<platform::SingleInstanceToken> first, second;
    ASSERT_TRUE(CheckSingleInstance(values, box, first));
    EXPECT_FALSE(CheckSingleInstance(values, box, second));
    EXPECT_EQ(box.shown, QStringList{QStringLiteral("软件已启动，不能重复启动！")});
    first.reset();
    EXPECT_TRUE(CheckSingleInstance(values, box, second));
    EXPECT_EQ(box.shown.size(), 1);
}

#ifndef _WIN32
// (The Linux lock file; Windows uses a named mutex of the machine, checked under Wine.)
// The lock lies where only this account can write: no other account can make the file first
// (or hold it) and keep the program from starting.
class LockPlaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        values.programFolder = dir.filePath(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkpath(values.programFolder));
        qunsetenv("YINGCE_LOCK_DIR");
    }
    void TearDown() override {
        qputenv("YINGCE_LOCK_DIR", savedLockDir);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }
    QString Folder(const QString& name, QFile::Permissions permissions) const {
        const QString folder = dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(QFile::setPermissions(folder, permissions));
        return folder;
    }
    QString LockName() const { return values.ApplicationTitle() + QStringLiteral(".lock"); }
    QString OwnLockFolder() const { return InstanceLockFolder(values.programFolder); }

    const QByteArray savedLockDir = qgetenv("YINGCE_LOCK_DIR");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir dir;
    ProcessValues values;
    RecordingBox box;
};

// A folder every account may write into (as /run/lock and /tmp are), where someone else made
// the lock file first and holds it: the program starts all the same, with its lock in a folder
// of its own under the program folder, and still starts only once.
TEST_F(LockPlaceTest, ALockFileSomeoneElseMadeInASharedFolderDoesNotStopTheStart) {
    const QFile::Permissions everyone = QFile::Permissions(0x7777);
    const QString shared = Folder(QStringLiteral("shared"), everyone);
    QFile planted(shared + u'/' + LockName());
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    ASSERT_EQ(::flock(planted.handle(), LOCK_EX | LOCK_NB), 0);
    struct Case {
        const char* what;
        QByteArray runtime;
    };
    for (const Case& c : {Case{"a shared runtime folder", shared.toLocal8Bit()}, Case{"no runtime folder", {}}}) {
        SCOPED_TRACE(c.what);
        qputenv("XDG_RUNTIME_DIR", c.runtime);
        std::unique_ptr<platform::SingleInstanceToken> first, second;
        ASSERT_TRUE(CheckSingleInstance(values, box, first));
        EXPECT_FALSE(CheckSingleInstance(values, box, second)) << "one copy all the same";
        const QFileInfo lock(OwnLockFolder() + u'/' + LockName());
        EXPECT_TRUE(lock.isFile());
        EXPECT_EQ(QFileInfo(OwnLockFolder()).permissions() & (QFile::WriteGroup | QFile::WriteOther | QFile::ReadOther),
                  QFile::Permissions());
    }
}

// The user's own runtime folder (0700) holds the lock; a link planted under its name is not
// followed: what it points to is left as it was.
TEST_F(LockPlaceTest, ThePrivateRuntimeFolderHoldsTheLockAndALinkThereIsNotFollowed) {
    const QString runtime = Folder(QStringLiteral("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    Touch(victim);
    ASSERT_TRUE(QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    ASSERT_TRUE(QFile::link(victim, runtime + u'/' + LockName()));
    std::unique_ptr<platform::SingleInstanceToken> first, second;
    ASSERT_TRUE(CheckSingleInstance(values, box, first));
    EXPECT_FALSE(CheckSingleInstance(values, box, second));
    const QFileInfo lock(runtime + u'/' + LockName());
    EXPECT_TRUE(lock.isFile() && !lock.isSymLink());
    EXPECT_EQ(QFileInfo(victim).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadOther);
    EXPECT_FALSE(QFileInfo::exists(OwnLockFolder()));
}

#endif

TEST(CheckSingleInstance, MoreSoftSkipsTheCheck) {
    QTemporaryDir dir;
    ProcessValues values;
    values.programFolder = dir.path();
    IniFile(dir.path() + QStringLiteral("/config.ini"))
        .WriteInteger(QStringLiteral("Other"), QStringLiteral("MoreSoft"), 1);
    RecordingBox box;
    std::unique_ptr<platform::SingleInstanceToken> first, second;
    EXPECT_TRUE(CheckSingleInstance(values, box, first));
    EXPECT_TRUE(CheckSingleInstance(values, box, second));
    EXPECT_TRUE(box.shown.isEmpty());
}

TEST(CheckDataFiles, EitherProfileFileOrALiveLinkPasses) {
    struct Case {
        const char* name;
        QStringList files;
        bool danglingLink;
        bool pass;
    };
    const Case cases[] = {
        {"none", {}, false, false},
        {"db", {QStringLiteral("srvdbcfg.db")}, false, true},
        {"mdb only", {QStringLiteral("srvdbcfg.mdb")}, false, true},
#ifndef _WIN32
        {"dangling link", {}, true, false},  // a Windows link is a .lnk file beside it
#endif
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ProcessValues values;
        values.programFolder = dir.path();
        for (const QString& f : c.files) Touch(dir.path() + u'/' + f);
        if (c.danglingLink)
            QFile::link(dir.path() + QStringLiteral("/gone.db"), dir.path() + QStringLiteral("/srvdbcfg.db"));
        RecordingBox box;
        EXPECT_EQ(CheckDataFiles(values, box), c.pass) << c.name;
        EXPECT_EQ(box.shown.isEmpty(), c.pass) << c.name;
        if (!c.pass) {
            EXPECT_EQ(box.shown.value(0), QStringLiteral("映册助手数据库配置文件丢失！")) << c.name;
        }
    }
}
