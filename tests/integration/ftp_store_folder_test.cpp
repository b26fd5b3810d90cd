// The remote folder of the FTP store: one level or several ("u_FileBackup/51/测试客户", as
// the storage dialog proposes), entered level by level and made where missing, on servers
// that speak UTF-8 or code page 936; a refused MKD is not a failure while the level can be
// entered, and a level that can be neither made nor entered fails the run with the reason.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "config/StorageDialogRules.h"
#include "support/ByteFiles.h"
#include "support/ErrorLogText.h"
#include "support/FaultFtpPeer.h"
#include "support/FtpStoreFixture.h"
#include "support/QtPrinters.h"

namespace {

const QString kDialogFolder = StorageDialogRules::DefaultRemoteFolder(QStringLiteral("51"), QStringLiteral("测试客户"));

struct FolderCase {
    const char* name;
    FtpServerOptions server;
    QString folder;
    QString existing;  // folder made on the server beforehand, empty for none
    QString landsIn;   // where the files end up under the login folder
    int mkd;           // MKD commands the backup sends
};

// A backup into the folder, then a restore from it: both runs find or make every level.
TEST_F(FtpStoreTest, FolderOfSeveralLevelsIsEnteredAndMadeLevelByLevel) {
    ASSERT_EQ(kDialogFolder, QStringLiteral("u_FileBackup/51/测试客户"));
    const FolderCase cases[] = {
        {"the dialog's folder, nothing there", {}, kDialogFolder, {}, kDialogFolder, 3},
        {"first level there", {}, kDialogFolder, QStringLiteral("u_FileBackup"), kDialogFolder, 2},
        {"every level there", {}, kDialogFolder, kDialogFolder, kDialogFolder, 0},
        {"code page 936 server", FtpServerOptions().WithoutUtf8(), kDialogFolder, {}, kDialogFolder, 3},
        {"doubled and trailing separators", {}, QStringLiteral("u_FileBackup//51/测试客户/"), {}, kDialogFolder, 3},
        {"from the server's root", {}, QStringLiteral("/u_FileBackup/51"), {}, QStringLiteral("u_FileBackup/51"), 2},
        {"one level", {}, QStringLiteral("图文"), {}, QStringLiteral("图文"), 1},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartServer(c.server);
        if (!c.existing.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(Server().PathOf(c.existing)));
        }
        const QByteArray bytes = PatternBytes(300'000, 4);
        BakFile(QStringLiteral("a.jpg"), bytes);
        UseBackup();
        Settings().ftp.F_folder = c.folder;
        SetFiles({QStringLiteral("a.jpg")});

        EXPECT_EQ(Run(), QString());
        EXPECT_EQ(ReadFileBytes(Server().PathOf(c.landsIn + QStringLiteral("/a.jpg"))), bytes);
        EXPECT_EQ(CommandCount(QStringLiteral("MKD")), c.mkd);

        UseRestore();
        Settings().ftp.F_folder = c.folder;
        QFile::remove(RestoreFolder() + QStringLiteral("a.jpg"));
        EXPECT_EQ(Run(), QString());
        EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("a.jpg")), bytes);
        EXPECT_EQ(CommandCount(QStringLiteral("MKD")), c.mkd);
    }
}

// Another program made the level between our CWD and our MKD: the server refuses the MKD
// ("File exists."), the next CWD works, and the backup goes on without a failure.
TEST_F(FtpStoreTest, RefusedFolderCreationIsFineWhenTheLevelCanBeEnteredAfterwards) {
    StartServer();
    FaultFtpPeer peer;
    ASSERT_TRUE(QDir().mkpath(peer.PathOf(QStringLiteral("u_FileBackup"))));
    peer.ReplyOnce(QStringLiteral("CWD u_FileBackup"), QStringLiteral("550 No such file or directory."));
    UseBackup();
    Settings().ftp.F_port = peer.Port();
    Settings().ftp.F_folder = kDialogFolder;
    BakFile(QStringLiteral("a.jpg"), PatternBytes(5000));
    SetFiles({QStringLiteral("a.jpg")});

    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(ReadFileBytes(peer.PathOf(kDialogFolder + QStringLiteral("/a.jpg"))), PatternBytes(5000));
    EXPECT_TRUE(peer.ProxyLog().contains(QStringLiteral("REPLIED CWD"))) << peer.ProxyLog().toStdString();
    EXPECT_EQ(ErrorRecords(QStringLiteral("F_10008")), 0);
}

// A file stands where a level should be: it can be neither made nor entered, and the run
// fails with the MKD's refusal, which says why.
TEST_F(FtpStoreTest, LevelThatCanBeNeitherMadeNorEnteredFailsTheRunWithTheReason) {
    StartServer();
    ASSERT_TRUE(QDir().mkpath(Server().PathOf(QStringLiteral("u_FileBackup"))));
    ASSERT_TRUE(WriteFileBytes(Server().PathOf(QStringLiteral("u_FileBackup/51")), "not a folder"));
    UseBackup();
    Settings().ftp.F_folder = kDialogFolder;
    BakFile(QStringLiteral("a.jpg"), PatternBytes(5000));
    SetFiles({QStringLiteral("a.jpg")});

    const QString result = Run();
    EXPECT_TRUE(result.contains(QStringLiteral("上传图文失败！详细信息：File exists.\r\n"))) << result.toStdString();
    EXPECT_EQ(ErrorRecords(QStringLiteral("F_10008")), 1);
    EXPECT_EQ(CommandCount(QStringLiteral("STOR")), 0);
}

}  // namespace
