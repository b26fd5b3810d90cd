// The FTP store against the real test FTP server: parts and part counters, folders,
// encodings, look-ups, restores with missing files and probe files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>

#include "stores/ProbeFile.h"
#include "support/ByteFiles.h"
#include "support/ErrorLogText.h"
#include "support/FakeClock.h"
#include "support/FtpStoreFixture.h"
#include "support/QtPrinters.h"

namespace {

QStringList Counters(const QList<PartProgressView>& views) {
    QStringList counters;
    for (const PartProgressView& view : views)
        if (counters.isEmpty() || counters.last() != view.counter) counters.append(view.counter);
    return counters;
}

QStringList PartFilesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("T_BlockList*")}, QDir::Files, QDir::Name);
}

struct PartCase {
    qint64 size;
    QList<qint64> partSizes;
    QStringList counters;
};

// 0 bytes: created by the STOR alone; otherwise one APPE per part, the last one holding the rest.
TEST_F(FtpStoreTest, BackupSendsAFileAsAnEmptyStoreAndOneAppendPerPart) {
    StartServer();
    UseBackup();
    const PartCase cases[] = {
        {0, {}, {}},
        {kPart, {kPart}, {QStringLiteral("1/1")}},
        {2 * kPart, {kPart, kPart}, {QStringLiteral("1/2"), QStringLiteral("2/2")}},
        {2'500'000, {kPart, kPart, 402'848}, {QStringLiteral("1/3"), QStringLiteral("2/3"), QStringLiteral("3/3")}},
    };
    quint32 seed = 1;
    for (const PartCase& c : cases) {
        SCOPED_TRACE(c.size);
        const QString name = QStringLiteral("pic%1.jpg").arg(c.size);
        const QByteArray bytes = PatternBytes(c.size, seed++);
        BakFile(name, bytes);
        SetFiles({name});
        sink_.Clear();
        const int appendsBefore = CommandCount(QStringLiteral("APPE"));

        EXPECT_EQ(Run(), QString());

        EXPECT_EQ(ReadFileBytes(RemotePath(name)), bytes);
        EXPECT_EQ(CommandCount(QStringLiteral("APPE")) - appendsBefore, c.partSizes.size());
        if (c.size == 0) {
            EXPECT_TRUE(PartFilesIn(PartFolder()).isEmpty());
        }
        for (int i = 0; i < c.partSizes.size(); ++i) {
            const QByteArray part = ReadFileBytes(PartFolder() + QStringLiteral("/T_BlockList%1").arg(i));
            EXPECT_EQ(part, bytes.mid(i * kPart, c.partSizes[i])) << "part " << i;
        }
        const QList<PartProgressView> views = sink_.PartProgress();
        EXPECT_EQ(Counters(views), c.counters);
        if (!views.isEmpty()) {
            EXPECT_EQ(views.last().position, c.size);
            EXPECT_EQ(views.last().maximum, c.size);
        }
        const auto ops = sink_.PanelOps();
        const qsizetype begin = ops.indexOf(std::make_pair(ProgressOp::Begin, 1));
        ASSERT_GE(begin, 0);
        EXPECT_GT(ops.indexOf(std::make_pair(ProgressOp::Step, 0)), begin);
        EXPECT_EQ(ops.last().first, ProgressOp::End);
        EXPECT_TRUE(Result().elapsedText.startsWith(QStringLiteral("耗时：")));
    }
    // One login and one MKD for the four runs: the later runs go on in the first one's login
    // and folder, which ends (QUIT) only when the store's session does.
    EXPECT_EQ(CommandCount(QStringLiteral("MKD")), 1);
    EXPECT_EQ(CommandCount(QStringLiteral("USER")), 1);
    EXPECT_EQ(CommandCount(QStringLiteral("OPTS UTF8 ON")), 1);
    EXPECT_EQ(CommandCount(QStringLiteral("OPTS UTF-8 NLST")), 0);
    EXPECT_EQ(CommandCount(QStringLiteral("QUIT")), 0);
    Store().EndSession();
    EXPECT_EQ(CommandCount(QStringLiteral("QUIT")), 1);
}

// Without a pause between parts there is nothing to cut parts for: the file goes up from
// the local file in one STOR under its temporary name, and the panel counts one part.
TEST_F(FtpStoreTest, WithoutAPartPauseAFileGoesUpInOneStore) {
    StartServer();
    UseBackup();
    setup_.ftpPartPauseMs = 0;
    const QByteArray bytes = PatternBytes(2'500'000, 5);
    BakFile(QStringLiteral("a.jpg"), bytes);
    SetFiles({QStringLiteral("a.jpg")});

    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(ReadFileBytes(RemotePath(QStringLiteral("a.jpg"))), bytes);
    EXPECT_EQ(CommandCount(QStringLiteral("STOR")), 1);
    EXPECT_EQ(CommandCount(QStringLiteral("APPE")), 0);
    EXPECT_TRUE(PartFilesIn(PartFolder()).isEmpty());
    EXPECT_EQ(Counters(sink_.PartProgress()), QStringList{QStringLiteral("1/1")});
    EXPECT_EQ(sink_.PartProgress().last().position, bytes.size());
}

// The server keeps names as sent and tells letter case apart: "Photo.JPG" is another
// picture than "photo.jpg", whether the server answers SIZE or only a listing tells, and is
// never restored in its place.
TEST_F(FtpStoreTest, NamesMatchExactlyAndAnotherLetterCaseIsAnotherFile) {
    for (const bool noSize : {false, true}) {
        SCOPED_TRACE(noSize ? "server without SIZE" : "server with SIZE");
        StartServer(noSize ? FtpServerOptions().NoSize() : FtpServerOptions());
        const QByteArray other = PatternBytes(300'000, 7);
        const QByteArray own = PatternBytes(2000, 8);
        RemoteFile(QStringLiteral("Photo.JPG"), other);
        RemoteFile(QStringLiteral("l_photo.jpg"), own);
        UseRestore();
        QDir(RestoreFolder()).removeRecursively();
        QDir().mkpath(RestoreFolder());
        SetFiles({QStringLiteral("photo.jpg"), QStringLiteral("l_photo.jpg")});

        EXPECT_EQ(Run(), QString());
        EXPECT_EQ(Result().Missing(), 1);
        EXPECT_FALSE(QFile::exists(RestoreFolder() + QStringLiteral("photo.jpg")));
        EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("l_photo.jpg")), own);
        EXPECT_EQ(CommandCount(QStringLiteral("RETR Photo.JPG")), 0);
        EXPECT_EQ(CommandCount(QStringLiteral("NLST")), noSize ? 1 : 0);
    }
}

struct RestoreCase {
    const char* name;
    QStringList onServer;
    int missing;
};

// Files the folder does not hold are missing, uncounted by the store; the folder holds others
// (a folder that holds none is away, below).
TEST_F(FtpStoreTest, RestoreCountsFilesTheServerDoesNotHaveWithoutFailing) {
    StartServer();
    const QStringList row{QStringLiteral("a.jpg"), QStringLiteral("l_a.jpg"), QStringLiteral("s_a.jpg"),
                          QStringLiteral("m_a.jpg")};
    const RestoreCase cases[] = {
        {"variants missing", {QStringLiteral("a.jpg")}, 3},
        {"all missing", {}, 4},
        {"all there", row, 0},
    };
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(Server().PathOf(QStringLiteral("pictures"))).removeRecursively();
        QDir(RestoreFolder()).removeRecursively();
        QDir().mkpath(RestoreFolder());
        quint32 seed = 10;
        for (const QString& name : c.onServer) RemoteFile(name, PatternBytes(5000, seed++));
        RemoteFile(QStringLiteral("other.jpg"), PatternBytes(100, 99));
        UseRestore();
        SetFiles(row);

        EXPECT_EQ(Run(), QString());
        EXPECT_EQ(Result().Missing(), c.missing);
        for (const QString& name : row) {
            const bool there = c.onServer.contains(name);
            EXPECT_EQ(QFile::exists(RestoreFolder() + name), there) << name.toStdString();
            if (there) {
                EXPECT_EQ(ReadFileBytes(RestoreFolder() + name), ReadFileBytes(RemotePath(name)));
            }
        }
    }
}

// A Chinese Windows server without UTF8: no OPTS, names travel in code page 936.
TEST_F(FtpStoreTest, ServerWithoutUtf8GetsNoOptsAndNamesInCodePage936) {
    StartServer(FtpServerOptions().WithoutUtf8());
    const QString name = QStringLiteral("图文一.jpg");
    const QByteArray bytes = PatternBytes(1'500'000, 3);
    UseBackup();
    Settings().ftp.F_folder = QStringLiteral("图文");
    BakFile(name, bytes);
    SetFiles({name});
    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(ReadFileBytes(Server().PathOf(QStringLiteral("图文/") + name)), bytes);

    UseRestore();
    Settings().ftp.F_folder = QStringLiteral("图文");
    SetFiles({name, QStringLiteral("l_") + name});
    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + name), bytes);
    EXPECT_EQ(Result().Missing(), 1);
    EXPECT_EQ(CommandCount(QStringLiteral("OPTS")), 0);
}

// The login kept from one row's run to the next: reused as it is while fresh, asked NOOP
// before use once idle past the keep-alive time, ended once idle past the session's limit,
// and made anew when the settings name another folder or the direction changes; a
// probe never keeps one.
TEST_F(FtpStoreTest, AKeptLoginIsKeptAliveEndedWhenIdleAndMadeAnewForOtherSettings) {
    StartServer();
    UseBackup();
    FakeClock clock;
    runClock_ = &clock;
    BakFile(QStringLiteral("a.jpg"), PatternBytes(2000, 1));
    SetFiles({QStringLiteral("a.jpg")});
    struct Step {
        const char* name;
        std::function<void()> before;
        int users;
        int noops;
        int quits;
    };
    const QList<Step> steps = {
        {"first row", [] {}, 1, 0, 0},
        {"fresh", [&] { clock.AdvanceMs(kFtpKeepAliveAfterMs - 1000); }, 1, 0, 0},
        {"idle past the keep-alive time", [&] { clock.AdvanceMs(kFtpKeepAliveAfterMs); }, 1, 1, 0},
        {"ended when idle",
         [&] {
             Store().EndIdleSession(clock.MonotonicMs() + kFtpSessionIdleEndMs - 1);
             EXPECT_EQ(CommandCount(QStringLiteral("QUIT")), 0);
             Store().EndIdleSession(clock.MonotonicMs() + kFtpSessionIdleEndMs);
         },
         2, 1, 1},
        {"another folder", [&] { Settings().ftp.F_folder = QStringLiteral("more"); }, 3, 1, 2},
        {"restore",
         [&] {
             UseRestore();
             Settings().ftp.F_folder = QStringLiteral("more");
         },
         4, 1, 3},
        {"probe", [&] { UseBackup(); }, 5, 1, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.before();
        const bool probe = QString::fromLatin1(step.name) == QStringLiteral("probe");
        EXPECT_EQ(Run(probe ? StoreMode::Probe : StoreMode::Transfer), QString());
        EXPECT_EQ(CommandCount(QStringLiteral("USER")), step.users);
        EXPECT_EQ(CommandCount(QStringLiteral("NOOP")), step.noops);
        EXPECT_EQ(CommandCount(QStringLiteral("QUIT")), step.quits + (probe ? 1 : 0));
    }
    EXPECT_EQ(ReadFileBytes(Server().PathOf(QStringLiteral("more/a.jpg"))), PatternBytes(2000, 1));
}

// "550 Directory not found." for an empty folder's listing: the folder is found by
// entering it, never by listing the login folder, so it is made without a word; a listing
// of the empty folder (a server without SIZE has no other way to look a name up) means
// nothing is there, with one F_10007 record per look-up.
TEST_F(FtpStoreTest, EmptyFolderAnsweredWithDirectoryNotFoundIsMadeAndHoldsNothing) {
    StartServer(FtpServerOptions().Empty550().NoSize());
    UseBackup();
    Settings().ftp.F_folder = QStringLiteral("pictures/empty");
    BakFile(QStringLiteral("a.jpg"), PatternBytes(1000));
    SetFiles({QStringLiteral("a.jpg")});

    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(ReadFileBytes(RemotePath(QStringLiteral("empty/a.jpg"))), PatternBytes(1000));
    EXPECT_EQ(ErrorRecords(QStringLiteral("F_10007")), 0);

    // In a restore, a folder that holds nothing is away: its files are not judged missing.
    UseRestore();
    Settings().ftp.F_folder = QStringLiteral("pictures/empty/none");
    ASSERT_TRUE(QDir().mkpath(RemotePath(QStringLiteral("empty/none"))));
    SetFiles({QStringLiteral("a.jpg"), QStringLiteral("l_a.jpg")});
    EXPECT_EQ(Run(), QStringLiteral(
                         "序号1：下载图文失败！详细信息：ftp服务器上的文件夹“pictures/empty/none”中没有任何文件！"));
    ASSERT_TRUE(Result().runFailure.has_value());
    EXPECT_EQ(Result().runFailure->kind, OutcomeKind::FolderAway);
    EXPECT_EQ(ErrorRecords(QStringLiteral("F_10007")), 1);
    EXPECT_TRUE(ReadErrorLogText(ProgramFolder()).contains(QStringLiteral("Directory not found.")));
}

// A restore never makes the store's folder: a folder that is not there, or there and empty,
// is the wrong or a vanished folder, an uncounted failure of the run; nothing is fetched.
TEST_F(FtpStoreTest, RestoreFromAFolderThatIsNotThereOrEmptyFailsTheRunAndMakesNothing) {
    StartServer();
    UseRestore();
    SetFiles({QStringLiteral("a.jpg"), QStringLiteral("l_a.jpg")});
    Settings().ftp.F_folder = QStringLiteral("pictures/gone");
    const QString text = Run();
    EXPECT_TRUE(
        text.contains(QStringLiteral("下载图文失败！详细信息：ftp服务器上没有文件夹“pictures/gone”（恢复时不新建）：")))
        << text.toStdString();
    ASSERT_TRUE(Result().runFailure.has_value());
    EXPECT_EQ(Result().runFailure->kind, OutcomeKind::FolderAway);
    EXPECT_FALSE(QFileInfo::exists(Server().PathOf(QStringLiteral("pictures/gone"))));
    EXPECT_EQ(CommandCount(QStringLiteral("MKD")), 0);

    // There, holding only a folder (MLSD lists no file in it).
    ASSERT_TRUE(QDir().mkpath(Server().PathOf(QStringLiteral("pictures/gone/sub"))));
    EXPECT_EQ(Run(),
              QStringLiteral("序号1：下载图文失败！详细信息：ftp服务器上的文件夹“pictures/gone”中没有任何文件！"));
    ASSERT_TRUE(Result().runFailure.has_value());
    EXPECT_EQ(Result().runFailure->kind, OutcomeKind::FolderAway);
    EXPECT_TRUE(QDir(RestoreFolder()).entryList(QDir::Files).isEmpty());
}

// The test file: exact lines, UTF-8 without BOM, CR LF; in restore mode it is also fetched
// back into the restore folder.
TEST_F(FtpStoreTest, ProbeSendsTheTestFileAndInRestoreFetchesItBack) {
    StartServer();
    for (const bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "backup" : "restore");
        backup ? UseBackup() : UseRestore();
        SetFiles({QStringLiteral("left over")});
        EXPECT_EQ(Run(StoreMode::Probe), QString());

        const QString name = ProbeFile::FileName(StoreKind::Ftp, backup);
        const QString path = ProgramFolder() + u'/' + name;
        // The test file took the place of the list in the run only: the worker's list stays.
        EXPECT_EQ(Files(), QStringList{QStringLiteral("left over")});
        EXPECT_TRUE(QFile::exists(RemotePath(name)));
        const QByteArray content = ReadFileBytes(path);
        const QStringList lines = QString::fromUtf8(content).split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 5);
        EXPECT_FALSE(content.startsWith("\xEF\xBB\xBF"));
        EXPECT_EQ(lines[0], QStringLiteral("澄枫测试客户，您好："));
        EXPECT_EQ(lines[1], backup ? QStringLiteral("这是一份来自澄枫映册助手测试，备份图文将上传到您的ftp服务器上。")
                                   : QStringLiteral("这是一份来自澄枫映册助手测试，恢复图文将上传到您的ftp服务器上。"));
        EXPECT_EQ(lines[2],
                  backup ? QStringLiteral("请注意当图文备份图文过大时可能会发送不成功，请手动上传到您的ftp服务器上！")
                         : QStringLiteral("请注意当恢复的图文过大时可能会下载不成功，请手动下载！"));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                        .match(lines[3])
                        .hasMatch())
            << lines[3].toStdString();
        EXPECT_EQ(lines[4], QString());
        EXPECT_EQ(ReadFileBytes(RemotePath(name)), content);
        EXPECT_EQ(QFile::exists(RestoreFolder() + name), !backup);
        if (!backup) {
            EXPECT_EQ(ReadFileBytes(RestoreFolder() + name), content);
        }
    }
}

// A server that caps its listings: SIZE still finds a file beyond the cap, and the
// variants SIZE does not find are not there without a listing.
TEST_F(FtpStoreTest, FileBeyondAListingCapIsStillFound) {
    StartServer(FtpServerOptions().MaxList(2));
    for (const char* name : {"a1.jpg", "a2.jpg", "a3.jpg", "a4.jpg"}) RemoteFile(QString::fromUtf8(name), "x");
    RemoteFile(QStringLiteral("zz.jpg"), PatternBytes(4000));
    UseRestore();
    SetFiles({QStringLiteral("zz.jpg"), QStringLiteral("l_zz.jpg")});

    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("zz.jpg")), PatternBytes(4000));
    EXPECT_EQ(Result().Missing(), 1);
    EXPECT_EQ(CommandCount(QStringLiteral("NLST")), 0);
}

// Without SIZE only the listing tells, and a folder's listing past the cap of what is read
// into memory is read up to the cap: a name within it is found, one beyond it is not there
// (with a record that says why), and neither makes the run fail or count.
TEST_F(FtpStoreTest, ListingPastItsCapIsReadUpToTheCapAndNeverFailsTheRun) {
    StartServer(FtpServerOptions().NoSize().ListFiller(kFtpMaxListingBytes + kPart));
    RemoteFile(QStringLiteral("a.jpg"), PatternBytes(4000, 1));
    RemoteFile(QStringLiteral("zz.jpg"), PatternBytes(4000, 2));
    UseRestore();
    SetFiles({QStringLiteral("a.jpg"), QStringLiteral("zz.jpg")});

    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("a.jpg")), PatternBytes(4000, 1));
    EXPECT_FALSE(QFile::exists(RestoreFolder() + QStringLiteral("zz.jpg")));
    EXPECT_EQ(Result().Missing(), 1);
    EXPECT_EQ(CommandCount(QStringLiteral("NLST")), 1);
    EXPECT_EQ(ErrorRecords(QStringLiteral("F_10007")), 1);
    EXPECT_TRUE(ReadErrorLogText(ProgramFolder()).contains(QStringLiteral("上限")))
        << ReadErrorLogText(ProgramFolder()).toStdString();
}

TEST_F(FtpStoreTest, MissingLocalFileFailsThatFileOnly) {
    StartServer();
    UseBackup();
    BakFile(QStringLiteral("b.jpg"), PatternBytes(100));
    SetFiles({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    EXPECT_EQ(Run(), QStringLiteral("序号1：上传图文失败！原始图文不存在！"));
    EXPECT_TRUE(QFile::exists(RemotePath(QStringLiteral("b.jpg"))));
}

}  // namespace
