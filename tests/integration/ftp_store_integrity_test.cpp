// What stands under a picture's name on the FTP server: only a complete file. Uploads go
// under a temporary name and are renamed when checked; servers that refuse APPE get one
// STOR; a failed upload leaves the older copy; a restore never meets a partial file, nor
// an empty download it cannot confirm; a folder is listed at most once per run.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "stores/ftp/FtpUploader.h"
#include "support/ByteFiles.h"
#include "support/ErrorLogText.h"
#include "support/FtpStoreFixture.h"
#include "support/QtPrinters.h"

namespace {

const QString kSocketError = QStringLiteral("Socket Error # ");

struct ReplaceCase {
    const char* name;
    FtpServerOptions server;
    bool succeeds;
    int appends;  // APPE commands the whole run sends for its two files
    int deletes;  // DELE commands the run sends
};

// A row backed up again while its older copy (a.jpg, and nothing yet for b.jpg) is on the
// server. Whatever the server's ways, the final names hold the new files after success and
// the older copy (or nothing) after a failure, and no temporary file stays behind.
TEST_F(FtpStoreTest, BackupReplacesTheOlderCopyOnlyWithACompleteFile) {
    const ReplaceCase cases[] = {
        {"plain server", {}, true, 3 + 1, 0},
        // The first part's APPE is refused; both files then go up in one STOR each.
        {"APPE refused", FtpServerOptions().RefuseAppe(), true, 1, 0},
        {"rename onto a name refused", FtpServerOptions().NoRenameOnto(), true, 3 + 1, 1},
        // Reset in the middle of a.jpg's first part: its temporary file is removed over a
        // new login, and b.jpg meets the lost connection.
        {"connection dropped in a part", FtpServerOptions().DropAppeAfter(300'000), false, 1, 1},
    };
    setup_.parallelFiles = 1;  // the counts are of one login's commands, the last progress of b.jpg's
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartServer(c.server);
        UseBackup();
        // The same bytes: replaced, not kept; what the final name holds is always whole.
        const QByteArray older = PatternBytes(2'500'000, 2);
        const QByteArray a = older;
        const QByteArray b = PatternBytes(400'000, 3);
        RemoteFile(QStringLiteral("a.jpg"), older);
        BakFile(QStringLiteral("a.jpg"), a);
        BakFile(QStringLiteral("b.jpg"), b);
        SetFiles({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
        sink_.Clear();

        const QString result = Run();

        EXPECT_EQ(result.isEmpty(), c.succeeds) << result.toStdString();
        EXPECT_EQ(ReadFileBytes(RemotePath(QStringLiteral("a.jpg"))), c.succeeds ? a : older);
        EXPECT_EQ(QFile::exists(RemotePath(QStringLiteral("b.jpg"))), c.succeeds);
        if (c.succeeds) {
            EXPECT_EQ(ReadFileBytes(RemotePath(QStringLiteral("b.jpg"))), b);
            const QList<PartProgressView> views = sink_.PartProgress();
            ASSERT_FALSE(views.isEmpty());
            EXPECT_EQ(views.last().position, b.size());
            EXPECT_TRUE(views.last().speed.contains(QStringLiteral("[%1K/%1K]").arg(b.size() / 1024)))
                << views.last().speed.toStdString();
        } else {
            EXPECT_TRUE(result.startsWith(QStringLiteral("序号1：上传失败！详细信息：") + kSocketError))
                << result.toStdString();
        }
        EXPECT_EQ(RemoteTemporaryFiles(), QStringList());
        EXPECT_EQ(CommandCount(QStringLiteral("APPE")), c.appends);
        EXPECT_EQ(CommandCount(QStringLiteral("DELE")), c.deletes);
    }
}

// The refusal is the server's way, not a failure of the file: the file is sent in one STOR
// and nothing is reported; a file of no bytes goes the same way.
TEST_F(FtpStoreTest, ServerRefusingAppendGetsEveryFileOfTheRunInOneStore) {
    StartServer(FtpServerOptions().RefuseAppe());
    UseBackup();
    setup_.ftpPartPauseMs = 1;  // some pacing, fast enough for a test
    setup_.parallelFiles = 1;   // the refusal is remembered by the login that heard it: one login sends them all
    const QStringList names{QStringLiteral("a.jpg"), QStringLiteral("l_a.jpg"), QStringLiteral("s_a.jpg"),
                            QStringLiteral("m_a.jpg")};
    const QList<qint64> sizes{3 * kPart + 5, kPart, 0, 10};
    for (int i = 0; i < names.size(); ++i) BakFile(names[i], PatternBytes(sizes[i], quint32(i + 1)));
    SetFiles(names);

    EXPECT_EQ(Run(), QString());
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(ReadFileBytes(RemotePath(names[i])), PatternBytes(sizes[i], quint32(i + 1)))
            << names[i].toStdString();
    EXPECT_EQ(CommandCount(QStringLiteral("APPE")), 1);
    EXPECT_EQ(ErrorRecords(QStringLiteral("F_10009")), 0);

    // The next row's run in the same login knows the answer; a new login asks again: the
    // server may have changed its mind.
    BakFile(QStringLiteral("b.jpg"), PatternBytes(kPart + 1, 9));
    SetFiles({QStringLiteral("b.jpg")});
    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(CommandCount(QStringLiteral("APPE")), 1);
    Store().EndSession();
    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(CommandCount(QStringLiteral("APPE")), 2);
}

// A backup that failed half-way leaves nothing a restore could take for the picture, and a
// temporary file some earlier run could not remove is not taken for it either.
TEST_F(FtpStoreTest, RestoreAfterAFailedBackupFindsNothing) {
    StartServer(FtpServerOptions().DropAppeAfter(300'000));
    UseBackup();
    BakFile(QStringLiteral("a.jpg"), PatternBytes(2'500'000));
    SetFiles({QStringLiteral("a.jpg")});
    ASSERT_TRUE(Run().contains(kSocketError));
    RemoteFile(FtpUploadNames::For(QStringLiteral("l_a.jpg")).temporary, PatternBytes(1000));

    UseRestore();
    SetFiles({QStringLiteral("a.jpg"), QStringLiteral("l_a.jpg")});
    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(Result().Missing(), 2);
    EXPECT_EQ(QDir(RestoreFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Without SIZE nothing but the transfer tells how long the file is: an empty answer cannot
// be told from a lost one, so it fails the file and the restore folder keeps its picture.
TEST_F(FtpStoreTest, EmptyDownloadWithoutAKnownSizeFailsAndKeepsTheLocalFile) {
    StartServer(FtpServerOptions().NoSize());
    RemoteFile(QStringLiteral("a.jpg"), QByteArray());
    RemoteFile(QStringLiteral("l_a.jpg"), PatternBytes(5000));
    UseRestore();
    ASSERT_TRUE(WriteFileBytes(RestoreFolder() + QStringLiteral("a.jpg"), "good picture"));
    SetFiles({QStringLiteral("a.jpg"), QStringLiteral("l_a.jpg")});

    EXPECT_EQ(Run(), QStringLiteral("序号1：下载失败！异常或终止传输！"));
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("a.jpg")), QByteArray("good picture"));
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("l_a.jpg")), PatternBytes(5000));
    EXPECT_EQ(Result().Missing(), 0);
}

// Without SIZE only a listing tells what is there: one per folder and run, however many
// variants are absent.
TEST_F(FtpStoreTest, RestoreFromAServerWithoutSizeListsTheFolderOncePerRun) {
    StartServer(FtpServerOptions().NoSize());
    RemoteFile(QStringLiteral("a.jpg"), PatternBytes(3000));
    for (int i = 0; i < 20; ++i) RemoteFile(QStringLiteral("other%1.jpg").arg(i), "x");
    UseRestore();
    SetFiles(
        {QStringLiteral("a.jpg"), QStringLiteral("l_a.jpg"), QStringLiteral("s_a.jpg"), QStringLiteral("m_a.jpg")});

    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(Result().Missing(), 3);
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("a.jpg")), PatternBytes(3000));
    EXPECT_EQ(CommandCount(QStringLiteral("NLST")), 1);
    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(CommandCount(QStringLiteral("NLST")), 2);
}

// An upload to a server without SIZE is taken at its word and still renamed into place.
TEST_F(FtpStoreTest, UploadToAServerWithoutSizeIsStillPutInPlace) {
    StartServer(FtpServerOptions().NoSize());
    UseBackup();
    BakFile(QStringLiteral("a.jpg"), PatternBytes(kPart + 3));
    SetFiles({QStringLiteral("a.jpg")});
    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(ReadFileBytes(RemotePath(QStringLiteral("a.jpg"))), PatternBytes(kPart + 3));
    EXPECT_EQ(RemoteTemporaryFiles(), QStringList());
}

}  // namespace
