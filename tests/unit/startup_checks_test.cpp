#include "app/StartupChecks.h"
#include "base/InfoBox.h"
#include "base/ProcessValues.h"
#include "config/IniFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

struct RecordingBox : InfoBox {
    QStringList shown;
    void ShowInfo(const QString& text) override { shown << text; }
    bool AskYesNo(const QString& text) override {
        shown << text;
        return true;
    }
};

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
// Another user's session on the same server (its own runtime folder) finds the copy of this one.
TEST(CheckSingleInstance, OneCopyPerMachineWhateverTheSession) {
    QTemporaryDir dir;
    ProcessValues values;
    values.programFolder = dir.path();
    RecordingBox box;
    std::unique_ptr<platform::SingleInstanceToken> first, second;
    ASSERT_TRUE(CheckSingleInstance(values, box, first));
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", dir.filePath(QStringLiteral("other-session")).toLocal8Bit());
    EXPECT_FALSE(CheckSingleInstance(values, box, second));
    qputenv("XDG_RUNTIME_DIR", runtime);
    const QFileInfo lock(qEnvironmentVariable("YINGCE_LOCK_DIR") + u'/' + values.ApplicationTitle() +
                         QStringLiteral(".lock"));
    ASSERT_TRUE(lock.exists());
    EXPECT_TRUE(lock.permissions() & QFile::ReadOther) << "another user's copy must be able to open it";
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
