// A verification as a whole: how many requests it sends per store, how it stops and goes on,
// what it does with a store or a backup folder it cannot read.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <atomic>
#include <chrono>
#include <thread>

#include "support/ByteFiles.h"
#include "support/QtPrinters.h"
#include "support/VerifyFixture.h"
#include "verify/VerifySummary.h"

namespace {

class VerifyRunTest : public VerifyTest {
protected:
    // Rows 1..count with one file each; the rows in `broken` lose their copy on every store.
    void AddRows(int count, const QList<int>& broken = {}) {
        QList<BackedUpPicture> pictures;
        for (int id = 1; id <= count; ++id)
            pictures.append({id, QStringLiteral("p%1.jpg").arg(id), PatternBytes(64, quint32(id))});
        AddAccountSet(pictures);
        for (int id : broken)
            for (StoreKind kind : Enabled()) DeleteCopy(kind, QStringLiteral("p%1.jpg").arg(id));
    }

    QList<int> ReportedRows(const QString& path) const {
        QList<int> rows;
        for (const QString& line : ReportLines(path)) rows.append(line.split(QLatin1Char(','))[2].toInt());
        return rows;
    }
};

// A folder is listed once per run, however many batches its rows take; the netdisk is asked
// 100 ids a call; the drive's folder is read page by page once.
TEST_F(VerifyRunTest, StoresAreAskedPerFolderAndPerHundredIdsNotPerRow) {
    EnableStore(StoreKind::Baidu);
    EnableStore(StoreKind::Ftp);
    EnableStore(StoreKind::Dingtalk);
    QList<BackedUpPicture> pictures;
    for (int id = 1; id <= 250; ++id)
        pictures.append({id, QStringLiteral("p%1.jpg").arg(id), PatternBytes(64, quint32(id)), {QStringLiteral("l_")}});
    AddAccountSet(pictures);
    Https().Reset();
    const VerifyOutcome outcome = Verify();
    ASSERT_TRUE(outcome.AllFine()) << VerifySummary::Text(outcome).toStdString();
    EXPECT_EQ(outcome.tally.rows, 250);
    EXPECT_EQ(Ftp().Commands().filter(QStringLiteral("MLSD")).size(), 1);
    EXPECT_TRUE(Ftp().Commands().filter(QStringLiteral("SIZE")).isEmpty());
    // 500 ids in batches of 100 rows (200 ids each): two calls per batch, one for the last.
    EXPECT_EQ(Https().Requests(QStringLiteral("filemetas")).size(), 5);
    EXPECT_EQ(Https().Requests(QStringLiteral("dingtalk_list")).size(), 10);  // 500 files, 50 a page
    for (const StoreTally& store : outcome.tally.stores) {
        EXPECT_EQ(store.rows, 250) << store.name.toStdString();
        EXPECT_LT(double(store.requests) / double(store.rows), 0.1) << VerifySummary::StoreLine(store).toStdString();
    }
}

// Stopped after its first batch, a verification leaves no report under the final name; the
// next one goes on after the last row checked, cuts whatever a batch left unrecorded off the
// partial report, and reports every problem row once.
TEST_F(VerifyRunTest, StoppedRunGoesOnWhereItStopped) {
    EnableStore(StoreKind::Ftp);
    AddRows(250, {10, 150, 240});
    VerifyRun first(World(), Request());
    const VerifyOutcome stopped = first.Run([&first](const VerifyProgress&) { first.RequestStop(); });
    ASSERT_EQ(stopped.end, VerifyOutcome::End::Stopped);
    EXPECT_EQ(stopped.tally.rows, 100);
    EXPECT_TRUE(stopped.reportPath.endsWith(QStringLiteral(".part")));
    const std::optional<VerifyCheckpoint> checkpoint = VerifyRun::Resumable(ProgramFolder(), Request());
    ASSERT_TRUE(checkpoint);
    EXPECT_EQ(checkpoint->lastRowId, 100);
    EXPECT_FALSE(QFile::exists(checkpoint->reportPath));
    // What a batch wrote before the program died without recording it.
    QFile part(stopped.reportPath);
    ASSERT_TRUE(part.open(QIODevice::Append));
    part.write("1,账套,101,half-written\r\n");
    part.close();

    QList<qint64> seen;
    VerifyRun second(World(), Request());
    const VerifyOutcome finished = second.Run([&seen](const VerifyProgress& p) { seen.append(p.rowsDone); });
    ASSERT_EQ(finished.end, VerifyOutcome::End::Finished) << finished.failure.toStdString();
    EXPECT_TRUE(finished.resumed);
    EXPECT_EQ(seen, QList<qint64>({200, 250}));
    EXPECT_EQ(finished.tally.rows, 250);
    EXPECT_EQ(finished.reportPath, checkpoint->reportPath);
    EXPECT_EQ(ReportedRows(finished.reportPath), QList<int>({10, 150, 240}));
    EXPECT_FALSE(QFile::exists(finished.reportPath + QStringLiteral(".part")));
    EXPECT_FALSE(VerifyRun::Resumable(ProgramFolder(), Request()));
    EXPECT_EQ(VerifySummary::ExitCode(finished), 1);
}

TEST_F(VerifyRunTest, AnotherScopeOrRestartBeginsAnew) {
    EnableStore(StoreKind::Ftp);
    AddRows(150, {20});
    VerifyRun first(World(), Request());
    first.Run([&first](const VerifyProgress&) { first.RequestStop(); });
    const QString oldPart = VerifyRun::Resumable(ProgramFolder(), Request())->reportPath + QStringLiteral(".part");
    EXPECT_FALSE(VerifyRun::Resumable(ProgramFolder(), Request(100)));  // another content share
    VerifyRequest restart = Request();
    restart.restart = true;
    VerifyRun again(World(), restart);
    const VerifyOutcome outcome = again.Run();
    EXPECT_FALSE(outcome.resumed);
    EXPECT_EQ(outcome.tally.rows, 150);
    EXPECT_EQ(ReportedRows(outcome.reportPath), QList<int>({20}));
    EXPECT_FALSE(QFile::exists(oldPart));
}

// The folder is listed when the run begins; a copy the service sends later (its row recorded
// as backed up meanwhile) is asked for by name instead of being called missing.
TEST_F(VerifyRunTest, FtpCopySentAfterTheListingIsFound) {
    EnableStore(StoreKind::Ftp);
    AddRows(150, {120});
    const QString late = Ftp().PathOf(FtpFolder() + QStringLiteral("/p120.jpg"));
    VerifyRun run(World(), Request());
    const VerifyOutcome outcome = run.Run([&](const VerifyProgress& progress) {
        if (progress.rowsDone == 100) {
            ASSERT_TRUE(WriteFileBytes(late, PatternBytes(64, 120)));
        }
    });
    EXPECT_TRUE(outcome.AllFine()) << VerifySummary::Text(outcome).toStdString();
    EXPECT_EQ(Ftp().Commands().filter(QStringLiteral("SIZE p120.jpg")).size(), 1);
}

// A stop while a copy is being fetched ends the run within moments; nothing of that batch counts.
TEST_F(VerifyRunTest, StopDuringADownloadDropsTheBatch) {
    EnableStore(StoreKind::Baidu);
    AddRows(5);
    Https().Fail({{QStringLiteral("route"), QStringLiteral("cdn")},
                  {QStringLiteral("kind"), QStringLiteral("hang")},
                  {QStringLiteral("ms"), 30000},
                  {QStringLiteral("times"), -1}});
    VerifyRun run(World(), Request(100));
    std::atomic<bool> ended{false};
    std::thread stopper([&] {
        while (!ended.load() && Https().Requests(QStringLiteral("cdn")).isEmpty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        run.RequestStop();
    });
    QElapsedTimer timer;
    timer.start();
    const VerifyOutcome outcome = run.Run();
    ended.store(true);
    stopper.join();
    EXPECT_EQ(outcome.end, VerifyOutcome::End::Stopped);
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(outcome.tally.rows, 0);
    const std::optional<VerifyCheckpoint> checkpoint = VerifyRun::Resumable(ProgramFolder(), Request(100));
    ASSERT_TRUE(checkpoint);
    EXPECT_EQ(checkpoint->lastRowId, 0);
    EXPECT_TRUE(ReportLines(outcome.reportPath).isEmpty());
    Https().ClearFaults();
}

// A store that refuses its login is named and left out; the others are verified; the exit
// code says that not every copy was checked.
TEST_F(VerifyRunTest, StoreThatCannotBeOpenedIsLeftOutAndNamed) {
    EnableStore(StoreKind::Ftp);
    EnableStore(StoreKind::Dingtalk);
    AddRows(5);
    settings_.ftp.F_password = QStringLiteral("wrong");
    const VerifyOutcome outcome = Verify();
    ASSERT_EQ(outcome.end, VerifyOutcome::End::Finished) << outcome.failure.toStdString();
    EXPECT_EQ(VerifySummary::ExitCode(outcome), 2);
    const StoreTally& ftp = outcome.tally.stores.value(0);
    const StoreTally& drive = outcome.tally.stores.value(1);
    EXPECT_EQ(ftp.kind, StoreKind::Ftp);
    EXPECT_FALSE(ftp.failure.isEmpty());
    EXPECT_EQ(ftp.rows, 0);
    EXPECT_EQ(drive.Count(CopyState::Ok), 5);
    EXPECT_TRUE(VerifySummary::Text(outcome).contains(QStringLiteral("ftp服务器：校验0条")));
}

TEST_F(VerifyRunTest, NetdiskTokenThatIsRefusedLeavesTheNetdiskOut) {
    EnableStore(StoreKind::Baidu);
    AddRows(3);
    Https().ExpireBaiduTokens();
    const VerifyOutcome outcome = Verify();
    ASSERT_EQ(outcome.end, VerifyOutcome::End::Failed);
    EXPECT_TRUE(outcome.failure.contains(QStringLiteral("没有一个存储"))) << outcome.failure.toStdString();
    EXPECT_TRUE(outcome.tally.stores.value(0).failure.contains(QStringLiteral("Token")))
        << outcome.tally.stores.value(0).failure.toStdString();
    EXPECT_EQ(VerifySummary::ExitCode(outcome), 2);
}

// The verification never makes what it does not find: a folder gone on the server is copies gone.
TEST_F(VerifyRunTest, FtpFolderThatIsGoneIsEveryCopyMissingAndStaysGone) {
    EnableStore(StoreKind::Ftp);
    AddRows(3);
    ASSERT_TRUE(QDir(Ftp().PathOf(FtpFolder())).removeRecursively());
    const VerifyOutcome outcome = Verify();
    ASSERT_EQ(outcome.end, VerifyOutcome::End::Finished) << outcome.failure.toStdString();
    EXPECT_EQ(outcome.tally.stores.value(0).Count(CopyState::Missing), 3);
    EXPECT_FALSE(QDir(Ftp().PathOf(FtpFolder())).exists());
    for (const QString& command : Ftp().Commands()) {
        for (const QString& verb :
             {QStringLiteral("MKD"), QStringLiteral("STOR"), QStringLiteral("DELE"), QStringLiteral("RNFR")})
            EXPECT_FALSE(command.startsWith(verb)) << command.toStdString();
    }
}

// A backup folder that cannot be read says nothing about the pictures: no row is judged.
TEST_F(VerifyRunTest, UnreadableBackupFolderJudgesNoRow) {
    EnableStore(StoreKind::Ftp);
    AddRows(3);
    settings_.Bak_path = ProgramFolder() + QStringLiteral("/share-away/");
    const VerifyOutcome outcome = Verify();
    EXPECT_EQ(outcome.end, VerifyOutcome::End::Failed);
    EXPECT_TRUE(outcome.failure.contains(QStringLiteral("share-away"))) << outcome.failure.toStdString();
    EXPECT_EQ(outcome.tally.rows, 0);
    EXPECT_EQ(VerifySummary::ExitCode(outcome), 2);
}

TEST_F(VerifyRunTest, OneVerificationAtATime) {
    EnableStore(StoreKind::Ftp);
    AddRows(150);
    VerifyRun first(World(), Request());
    VerifyOutcome second;
    first.Run([&](const VerifyProgress&) {
        if (second.failure.isEmpty()) second = VerifyRun(World(), Request()).Run();
    });
    EXPECT_EQ(second.end, VerifyOutcome::End::Failed);
    EXPECT_TRUE(second.failure.contains(QStringLiteral("另一个备份校验正在进行"))) << second.failure.toStdString();
}

}  // namespace
