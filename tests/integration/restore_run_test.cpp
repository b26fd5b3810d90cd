// Bringing back chosen pictures through the real stores: the search over the rows recorded
// as backed up in PostgreSQL, the stores' holdings asked on the FTP server and the HTTPS
// fakes of the netdisk and the drive, and the files downloaded into the backup folder.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>

#include "app/StoreTable.h"
#include "base/BandwidthBudget.h"
#include "db/PicFileQueue.h"
#include "restore/RestoreRun.h"
#include "restore/RestoreSearch.h"
#include "restore/RestoreSummary.h"
#include "support/BudgetLedger.h"
#include "support/ByteFiles.h"
#include "support/FakeClock.h"
#include "support/QtPrinters.h"
#include "support/VerifyFixture.h"

namespace {

// Checks restoring from search to report against three stores: pictures are backed up by the
// fixture, deleted or altered locally, searched for, and brought back by a RestoreRun. Search
// turns a query into found rows, Request wraps them with the enabled stores, an optional single
// store and a target, and Restore runs that and returns the outcome. The tests then compare files
// byte for byte, the database records, the report and the exit code. Stores have to be enabled
// before the account set is added and before a request is made, since Request takes the stores
// enabled at that moment.
std::string Shown(const QString& text) { return text.toStdString(); }
std::string Shown(const QStringList& texts) { return texts.join(u'|').toStdString(); }

// Adds the restore side to the verification fixture, which supplies the stores, the account sets
// and the program folder.
class RestoreTest : public VerifyTest {
protected:
    void SetUp() override {
        VerifyTest::SetUp();
        // A skip or fatal failure in the base SetUp does not stop this one by itself.
        if (IsSkipped() || HasFatalFailure()) return;
        settings_.Restore_path = ProgramFolder() + QStringLiteral("/restore/");
    }

    void EnableAll() {
        for (StoreKind kind : {StoreKind::Baidu, StoreKind::Ftp, StoreKind::Dingtalk}) EnableStore(kind);
    }

    RestoreSearchResult Search(RestoreQuery query) {
        // The query is a copy, so a test fills in only its filter and the fixture's account sets
        // are put in here.
        query.accountSets = accountSets_;
        return SearchBackedUpRows(*pool_, BakFolder(), query);
    }
    QList<FoundRow> Missing() {
        RestoreQuery query;
        query.missingOnly = true;
        return Search(query).rows;
    }
    QList<qint32> IdsOf(const QList<FoundRow>& rows) const {
        QList<qint32> ids;
        for (const FoundRow& row : rows) ids.append(row.record.id);
        return ids;
    }

    // Without a store the run may use any enabled one; without a target the files go to the backup
    // folder. The report has one fixed path, so a later run in the same test replaces the earlier
    // report.
    RestoreRequest Request(QList<FoundRow> rows, std::optional<StoreKind> from = {}, QString target = {}) const {
        return {std::move(rows), Enabled(), from, std::move(target), ProgramFolder() + QStringLiteral("/report.csv")};
    }
    RestoreOutcome Restore(RestoreRequest request,
                           const std::function<void(RestoreRun&, const RestoreProgress&)>& onProgress = {},
                           BandwidthBudget* budget = nullptr) {
        // The world is built anew for each run, so changes a test makes to settings_ beforehand
        // take effect.
        RestoreWorld world{settings_, setup_, ProgramFolder(), *log_, TableStoreMakers()};
        world.budget = budget;
        RestoreRun run(std::move(world), std::move(request));
        return run.Run([&](const RestoreProgress& progress) {
            // The run itself is passed on, which lets a test stop it from within its own progress
            // report.
            if (onProgress) onProgress(run, progress);
        });
    }

    // What the row's records say, as one text to compare before and after.
    QString Records(int id) {
        // Reads from the first account set only, which is enough for tests that add one.
        const PicRow row = ReadPicRow(accountSetDatabases_.value(accountSets_.front().definitionName), id);
        return QStringList{
            row.filename, row.username,      QString::number(row.snd_state), QString::number(row.snd_times),
            row.snd_date, row.snd_b_n_fs_id, QString::number(row.rcv_state), QString::number(row.rcv_times),
            row.rcv_date}
            .join(u'|');
    }
    bool BackupPending() {
        PooledConnection connection(*pool_, accountSets_.front().definitionName);
        return SelectPendingRow(connection.Database(), true).has_value();
    }
    // Files of an unfinished download; a run should leave none behind, whether it finished or was
    // stopped.
    QStringList LeftOvers(const QString& folder) const {
        return QDir(folder).entryList({QStringLiteral("*.download"), QStringLiteral("*.part")}, QDir::Files);
    }
};

// The order counts where a test loops over it: the drive comes last, so its run is the one found
// in the report afterwards.
const QList<StoreKind> kStores{StoreKind::Baidu, StoreKind::Ftp, StoreKind::Dingtalk};

TEST_F(RestoreTest, PictureDeletedLocallyIsFoundAndComesBackFromEachStoreByteForByte) {
    EnableAll();
    const QByteArray bytes = PatternBytes(300 * 1024, 7);
    // One row with three files: the picture and its l_ and s_ variants, sharing the same bytes.
    // Row 2 stays in place throughout and must not turn up as missing.
    AddAccountSet({{1, QStringLiteral("合同甲.jpg"), bytes, {QStringLiteral("l_"), QStringLiteral("s_")}},
                   {2, QStringLiteral("b.jpg"), PatternBytes(100, 2)}});
    const QString before = Records(1);
    // Each round deletes the files again, so every store has to deliver them itself and cannot
    // profit from the round before.
    for (StoreKind kind : kStores) {
        SCOPED_TRACE(StoreName(kind).toStdString());
        for (const QString& name :
             {QStringLiteral("合同甲.jpg"), QStringLiteral("l_合同甲.jpg"), QStringLiteral("s_合同甲.jpg")})
            DeleteLocal(name);
        const QList<FoundRow> found = Missing();
        // Three missing files of one row count as one found row.
        ASSERT_EQ(IdsOf(found), QList<qint32>{1});
        const RestoreOutcome outcome = Restore(Request(found, kind));
        ASSERT_EQ(outcome.end, RestoreOutcome::End::Finished) << Shown(outcome.failure);
        // Also guards the access to rows[0] below.
        ASSERT_EQ(outcome.Restored(), 1) << Shown(outcome.rows.value(0).why);
        EXPECT_EQ(outcome.rows[0].fromName, StoreName(kind));
        EXPECT_EQ(outcome.rows[0].row.Variants(),
                  (QStringList{QStringLiteral("合同甲.jpg"), QStringLiteral("l_合同甲.jpg"),
                               QStringLiteral("s_合同甲.jpg")}));
        for (const QString& name :
             {QStringLiteral("合同甲.jpg"), QStringLiteral("l_合同甲.jpg"), QStringLiteral("s_合同甲.jpg")})
            EXPECT_EQ(ReadFileBytes(BakFolder() + name), bytes) << Shown(name);
        // Three files of 307200 bytes, so at least 921600 in all.
        EXPECT_GE(outcome.bytes, 3 * bytes.size());
        EXPECT_EQ(RestoreSummary::ExitCode(outcome), 0);
        EXPECT_TRUE(LeftOvers(BakFolder()).isEmpty()) << Shown(LeftOvers(BakFolder()));
        // The search agrees that nothing is missing now, so the next round starts from a complete
        // folder.
        EXPECT_TRUE(Missing().isEmpty());
    }
    // The row is recorded already: nothing brought back is sent again as a new picture.
    EXPECT_EQ(Records(1), before);
    EXPECT_FALSE(BackupPending());
    const QStringList lines = ReportLines(ProgramFolder() + QStringLiteral("/report.csv"));
    // Three runs wrote to this path and one line is left, so each run starts the report afresh.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1,账套,1,合同甲.jpg,自定义合同甲.jpg,"))) << Shown(lines[0]);
    EXPECT_TRUE(lines[0].contains(QStringLiteral(",已找回,钉盘,合同甲.jpg；l_合同甲.jpg；s_合同甲.jpg,")))
        << Shown(lines[0]);
}

// Every store's download draws from the bandwidth budget the service's transfers share.
TEST_F(RestoreTest, DownloadsOfEveryStoreDrawFromTheBandwidthBudget) {
    EnableAll();
    const QByteArray bytes = PatternBytes(600 * 1024, 3);
    AddAccountSet({{1, QStringLiteral("a.jpg"), bytes, {QStringLiteral("l_")}}});
    for (StoreKind kind : kStores) {
        SCOPED_TRACE(StoreName(kind).toStdString());
        DeleteLocal(QStringLiteral("a.jpg"));
        DeleteLocal(QStringLiteral("l_a.jpg"));
        FakeClock clock(0);
        // A new clock and budget for each store, so the ledger holds the bytes of that store's
        // download alone.
        BandwidthBudget budget(TimeOf(clock));
        const qint64 rate = 256 * 1024;
        budget.SetLimits({0, rate, false});
        BudgetLedger ledger(budget, BandwidthBudget::Direction::Down);
        const RestoreOutcome outcome = Restore(Request(Missing(), kind), {}, &budget);
        // Missing() finds the single row through either deleted file.
        ASSERT_EQ(outcome.Restored(), 1) << Shown(outcome.rows.value(0).why);
        EXPECT_EQ(ReadFileBytes(BakFolder() + QStringLiteral("l_a.jpg")), bytes);
        // Two files of 614400 bytes make 1228800; a smaller total would mean that part of the
        // download went past the budget.
        EXPECT_GE(ledger.Total(), 2 * bytes.size());
        // Within any 1000 ms the budget may give out one second's rate, here 262144 bytes, plus
        // its burst.
        EXPECT_LE(ledger.MostInAnyWindow(1000), rate + BandwidthBudget::BurstOf(rate));
    }
}

TEST_F(RestoreTest, SearchMatchesPartOfEitherNameInAnyLetterCaseAndTheBackupDates) {
    EnableStore(StoreKind::Ftp);
    // Rows 1 and 2 lie one second apart on either side of midnight, which tests the edges of the
    // date filter. Row 4 is not recorded as backed up, so it must stay out even where its name
    // matches.
    AddAccountSet(
        {{1, QStringLiteral("合同ABC扫描.JPG"), PatternBytes(10, 1), {}, 1, QStringLiteral("2026-05-31 23:59:59")},
         {2, QStringLiteral("发票abc.jpg"), PatternBytes(10, 2), {}, 1, QStringLiteral("2026-06-01 00:00:00")},
         {3, QStringLiteral("100%_[x]!.jpg"), PatternBytes(10, 3), {}, 1, QStringLiteral("2026-06-15 10:00:00")},
         {4, QStringLiteral("合同ABC待传.jpg"), PatternBytes(10, 4), {}, 0}});
    struct Case {
        const char* what;
        QString text;
        std::optional<QDate> from;
        std::optional<QDate> to;
        QList<qint32> ids;
    };
    // In an SQL LIKE pattern _ stands for any one character, so an unescaped 合同_ would match
    // 合同ABC扫描.JPG; the expected result is empty. The end date covers its whole day: up to
    // 2026-05-31 still includes row 1 at 23:59:59. ABC finds rows 1 and 2 but not 4.
    const QList<Case> cases{
        {"Chinese with mixed case", QStringLiteral("合同aBc"), {}, {}, {1}},
        {"latin in any case", QStringLiteral("ABC"), {}, {}, {1, 2}},
        {"the custom name", QStringLiteral("自定义发票"), {}, {}, {2}},
        {"wildcards are plain characters", QStringLiteral("%_[x]!"), {}, {}, {3}},
        {"a percent sign alone", QStringLiteral("0%"), {}, {}, {3}},
        {"an underscore is no wildcard", QStringLiteral("合同_"), {}, {}, {}},
        {"from a day", {}, QDate(2026, 6, 1), {}, {2, 3}},
        {"to a day, the whole of it", {}, {}, QDate(2026, 5, 31), {1}},
        {"between", QStringLiteral("abc"), QDate(2026, 6, 1), QDate(2026, 6, 30), {2}},
        {"nothing", QStringLiteral("没有的"), {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestoreQuery query;
        query.filter.text = c.text;
        query.filter.from = c.from;
        query.filter.to = c.to;
        const RestoreSearchResult result = Search(query);
        // An empty result must come from the filter and not from a query that failed.
        EXPECT_TRUE(result.failures.isEmpty()) << Shown(result.failures);
        EXPECT_EQ(IdsOf(result.rows), c.ids);
    }
    RestoreQuery byIds;
    // Row 4 is not backed up and row 9 does not exist; both drop out and only 3 is left.
    byIds.filter.rowIds = {3, 4, 9};
    EXPECT_EQ(IdsOf(Search(byIds).rows), QList<qint32>{3});
}

TEST_F(RestoreTest, DifferingFileOfTheSameNameIsKeptAndTheCopyGoesBesideIt) {
    EnableStore(StoreKind::Ftp);
    const QByteArray bytes = PatternBytes(2000, 5);
    AddAccountSet({{1, QStringLiteral("a.jpg"), bytes, {QStringLiteral("l_")}}});
    // The same length as the stored copy but other bytes, so comparing sizes would not tell them
    // apart.
    const QByteArray local = PatternBytes(2000, 9);
    ASSERT_TRUE(WriteFileBytes(BakFolder() + QStringLiteral("a.jpg"), local));
    RestoreQuery query;
    // Searched by name, because the file is present and a search for missing ones would pass it
    // over.
    query.filter.text = QStringLiteral("a.jpg");
    const RestoreOutcome outcome = Restore(Request(Search(query).rows));
    ASSERT_EQ(outcome.Restored(), 1) << Shown(outcome.failure) << Shown(outcome.rows.value(0).why);
    EXPECT_EQ(ReadFileBytes(BakFolder() + QStringLiteral("a.jpg")), local);
    // The mark goes before the extension, so the copy is still a .jpg.
    EXPECT_EQ(ReadFileBytes(BakFolder() + QStringLiteral("a (找回).jpg")), bytes);
    // The identical variant is left as it is, with no copy beside it.
    EXPECT_FALSE(QFile::exists(BakFolder() + QStringLiteral("l_a (找回).jpg")));
    EXPECT_TRUE(outcome.rows[0].files.join(u'|').contains(QStringLiteral("a (找回).jpg")))
        << Shown(outcome.rows[0].files);
}

TEST_F(RestoreTest, StopInTheMiddleOfALargeFileLeavesNothingUnderAFinalName) {
    EnableStore(StoreKind::Ftp);
    // At 48 MiB the download should still be under way when the first progress with bytes arrives.
    const QByteArray bytes = PatternBytes(48 * 1024 * 1024, 3);
    AddAccountSet({{1, QStringLiteral("big.tif"), bytes}});
    DeleteLocal(QStringLiteral("big.tif"));
    qint64 stoppedAt = -1;
    const RestoreOutcome outcome = Restore(Request(Missing()), [&](RestoreRun& run, const RestoreProgress& progress) {
        // Asks once, at the first report that shows bytes, and remembers how far the download was.
        if (stoppedAt < 0 && progress.bytes > 0) stoppedAt = progress.bytes, run.RequestStop();
    });
    // Proves that the stop was really requested during the transfer; otherwise the checks below
    // would say nothing.
    ASSERT_GT(stoppedAt, 0);
    EXPECT_LT(stoppedAt, bytes.size());
    EXPECT_EQ(outcome.end, RestoreOutcome::End::Stopped);
    EXPECT_EQ(outcome.Restored(), 0);
    EXPECT_FALSE(QFile::exists(BakFolder() + QStringLiteral("big.tif")));
    EXPECT_TRUE(LeftOvers(BakFolder()).isEmpty()) << Shown(LeftOvers(BakFolder()));
    // A stopped run counts as incomplete, not as refused, so the code is 1 and not 2.
    EXPECT_EQ(RestoreSummary::ExitCode(outcome), 1);
    // The report is written after a stop too and lists the row as not found.
    EXPECT_TRUE(ReportLines(outcome.reportPath).value(0).contains(QStringLiteral("未找回")))
        << Shown(ReportLines(outcome.reportPath));
}

TEST_F(RestoreTest, StoreLackingTheCopyLeavesTheRowToTheNextOrReportsIt) {
    EnableAll();
    AddAccountSet({{1, QStringLiteral("a.jpg"), PatternBytes(500, 1), {QStringLiteral("m_")}},
                   {2, QStringLiteral("b.jpg"), PatternBytes(500, 2)}});
    for (const QString& name : {QStringLiteral("a.jpg"), QStringLiteral("m_a.jpg"), QStringLiteral("b.jpg")})
        DeleteLocal(name);
    // A row comes from one store with all its files. The netdisk now lacks a.jpg and the FTP
    // server m_a.jpg, which leaves the drive as the only store with both.
    DeleteCopy(StoreKind::Baidu, QStringLiteral("a.jpg"));
    DeleteCopy(StoreKind::Ftp, QStringLiteral("m_a.jpg"));  // incomplete there: the drive's copy goes first
    // Row 2 has no copy anywhere and has to be reported.
    for (StoreKind kind : kStores) DeleteCopy(kind, QStringLiteral("b.jpg"));

    const RestoreOutcome any = Restore(Request(Missing()));
    ASSERT_EQ(any.rows.size(), 2) << Shown(any.failure);
    EXPECT_TRUE(any.rows[0].done) << Shown(any.rows[0].why);
    EXPECT_EQ(any.rows[0].fromName, StoreName(StoreKind::Dingtalk));
    EXPECT_EQ(ReadFileBytes(BakFolder() + QStringLiteral("m_a.jpg")), PatternBytes(500, 1));
    EXPECT_FALSE(any.rows[1].done);
    // One reason for each store asked, in the order of the stores.
    EXPECT_EQ(any.rows[1].why, QStringLiteral("百度网盘上没有该图文；ftp服务器上没有该图文；钉盘上没有该图文"));
    EXPECT_EQ(RestoreSummary::ExitCode(any), 1);
    EXPECT_TRUE(RestoreSummary::Text(any).contains(QStringLiteral("已找回1条（钉盘1条），未找回1条")))
        << Shown(RestoreSummary::Text(any));

    // Makes row 1 missing again for the second run.
    for (const QString& name : {QStringLiteral("a.jpg"), QStringLiteral("m_a.jpg")}) DeleteLocal(name);
    // With a store chosen, the others are not tried, although the drive still holds both files.
    const RestoreOutcome chosen = Restore(Request(Missing(), StoreKind::Baidu));
    EXPECT_EQ(chosen.Restored(), 0);
    EXPECT_EQ(chosen.rows.value(0).why, QStringLiteral("百度网盘上没有该图文"));
    EXPECT_FALSE(QFile::exists(BakFolder() + QStringLiteral("a.jpg")));
}

// The service keeps the netdisk's single-use refresh token: a token due for renewal is not
// renewed by a restore, whose netdisk run fails; the next store serves.
TEST_F(RestoreTest, NetdiskTokenIsNeverRenewedByARestore) {
    EnableStore(StoreKind::Baidu);
    EnableStore(StoreKind::Ftp);
    AddAccountSet({{1, QStringLiteral("a.jpg"), PatternBytes(500, 1)}});
    DeleteLocal(QStringLiteral("a.jpg"));
    // An age of 40 days makes the token due for renewal.
    settings_.baidu.B_N_date_token =
        QDateTime::currentDateTime().addDays(-40).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Kept from before the run, to look for in the requests.
    const QString refresh = settings_.baidu.B_N_refresh_token;
    const RestoreOutcome outcome = Restore(Request(Missing()));
    ASSERT_EQ(outcome.Restored(), 1) << Shown(outcome.failure);
    EXPECT_EQ(outcome.rows[0].fromName, StoreName(StoreKind::Ftp));
    // The row was restored, yet its explanation keeps why the store before it failed.
    EXPECT_TRUE(outcome.rows[0].why.startsWith(QStringLiteral("百度网盘：获取Token失败")))
        << Shown(outcome.rows[0].why);
    // A renewal would have sent the refresh token, and the log of the HTTPS fakes would show it.
    EXPECT_FALSE(Https().Log().contains(QStringLiteral("refresh_token=") + refresh)) << Shown(Https().Log());
    // A renewed token would have to be saved in config.ini, so the file must not appear.
    EXPECT_FALSE(QFile::exists(ProgramFolder() + QStringLiteral("/config.ini")));
}

TEST_F(RestoreTest, TargetIsTheBackupOrRestoreFolderOrBelowEither) {
    EnableStore(StoreKind::Ftp);
    AddAccountSet({{1, QStringLiteral("a.jpg"), PatternBytes(50, 1)}});
    ASSERT_TRUE(QDir().mkpath(ProgramFolder() + QStringLiteral("/elsewhere")));
    // A link inside the backup folder that leads out of it: link/sub begins with an allowed path
    // as text but lies under elsewhere.
    ASSERT_TRUE(QFile::link(ProgramFolder() + QStringLiteral("/elsewhere"), BakFolder() + QStringLiteral("link")));
    struct Case {
        const char* what;
        QString folder;
        bool allowed;
    };
    // The refused folders defeat a plain comparison of text: .. and the link have to be resolved
    // first, and bakup begins like the backup folder's name without lying in it.
    const QList<Case> cases{
        {"the restore folder", ProgramFolder() + QStringLiteral("/restore"), true},
        {"below the backup folder, made", BakFolder() + QStringLiteral("找回/2026"), true},
        {"below the restore folder", ProgramFolder() + QStringLiteral("/restore/x/"), true},
        {"outside", ProgramFolder() + QStringLiteral("/elsewhere"), false},
        {"out through ..", BakFolder() + QStringLiteral("../elsewhere"), false},
        {"out through a link", BakFolder() + QStringLiteral("link/sub"), false},
        {"a name that only begins like it", ProgramFolder() + QStringLiteral("/bakup"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty query finds the row even though its picture is still in the backup folder, so
        // the target alone decides the result.
        const RestoreOutcome outcome = Restore(Request(Search({}).rows, {}, c.folder));
        const QString file = QDir(c.folder).filePath(QStringLiteral("a.jpg"));
        EXPECT_EQ(outcome.end == RestoreOutcome::End::Finished, c.allowed) << Shown(outcome.failure);
        EXPECT_EQ(QFile::exists(file), c.allowed);
        if (!c.allowed) {
            EXPECT_TRUE(outcome.failure.contains(QStringLiteral("只能找回到备份文件夹、恢复文件夹")))
                << Shown(outcome.failure);
            // A refused target counts as a wrong request, not as a picture that was not found.
            EXPECT_EQ(RestoreSummary::ExitCode(outcome), 2);
        }
    }
    // A refusal must come before the target folder is made.
    EXPECT_FALSE(QFile::exists(ProgramFolder() + QStringLiteral("/bakup")));
}

TEST_F(RestoreTest, OneRestoreAtATime) {
    EnableStore(StoreKind::Ftp);
    AddAccountSet({{1, QStringLiteral("a.jpg"), PatternBytes(50, 1)}});
    // QLockFile does not create folders, so the one for the lock has to be there first.
    QDir().mkpath(VerifyRun::ReportsFolder(ProgramFolder()));
    // The same path that a run locks. The lock also holds against another object in the same
    // process, so no second program is needed.
    QLockFile other(RestoreRun::LockPath(ProgramFolder()));
    ASSERT_TRUE(other.tryLock(0));
    const RestoreOutcome outcome = Restore(Request(Search({}).rows));
    // The second run gives up with a message instead of waiting for the lock.
    EXPECT_EQ(outcome.end, RestoreOutcome::End::Failed);
    EXPECT_TRUE(outcome.failure.contains(QStringLiteral("另一次找回图文正在进行"))) << Shown(outcome.failure);
}

}  // namespace
