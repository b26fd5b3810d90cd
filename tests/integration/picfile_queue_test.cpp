// The picture-file queue (aa_picfile) on PostgreSQL through ODBC.
#include <QDateTime>
#include <QTemporaryDir>
#include <memory>

#include "db/ConnectionManager.h"
#include "db/PicFileQueue.h"
#include "logs/LogWriter.h"
#include "support/ErrorLogText.h"
#include "support/PgFixture.h"

namespace {

// Every test registers its database under this one name, so the pool, the outcomes and the resets
// find it by the same key. The account set id that goes with it is the 7 in Record, which the log
// tests look for as [0_7_-1].
const QString kDef = QStringLiteral("acct_7");

// A test creates a database, registers it with UseDatabase, then works the queue through the
// manager under kDef. The results are read back with ReadPicRow, which takes the database name
// instead of kDef.
class PicFileQueueTest : public PgTest {
protected:
    void SetUp() override {
        PgTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the manager is built.
        if (IsSkipped() || HasFatalFailure()) return;
        setup_ = OdbcSetup();
        manager_ = std::make_unique<ConnectionManager>(setup_);
        log_ = std::make_unique<LogWriter>(dir_.path());
    }
    void TearDown() override {
        // Destroyed by hand because the member would otherwise live until after the base clean-up
        // has run.
        manager_.reset();
        PgTest::TearDown();
    }

    // Must run before Select, Record or ResetRows. A second call in one test has to point kDef at
    // the new database: the first test relies on this when its loop comes round for restore.
    void UseDatabase(const QString& database) { manager_->AddDefinition(kDef, AccountSetDefinition(database)); }

    // The connection is borrowed for this call only, so consecutive calls also exercise the pool's
    // handing out again.
    std::optional<PendingRow> Select(bool backup) {
        PooledConnection connection(*manager_, kDef);
        EXPECT_EQ(connection.Kind(), DbmsKind::PostgreSQL);
        return SelectPendingRow(connection.Database(), backup);
    }

    void Record(Outcome outcome, int picfileid, bool backup = true, const QString& remoteId = {}) {
        RecordOutcome(*manager_, *log_, outcome, {kDef, 7, picfileid, backup, remoteId});
    }

    // Read as local time, and accepted when less than 60 seconds off in either direction. An empty
    // or malformed date is invalid and gives false.
    static bool IsRecent(const QString& date) {
        const QDateTime at = QDateTime::fromString(date, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return at.isValid() && qAbs(at.secsTo(QDateTime::currentDateTime())) < 60;
    }

    // Declared first and so destroyed last: the log folder outlives the writer that uses it.
    QTemporaryDir dir_;
    SetupSettings setup_;
    std::unique_ptr<ConnectionManager> manager_;
    std::unique_ptr<LogWriter> log_;
};

// Rows 5 (pending but out of attempts), 7 (pending) and 9 (done): 7 is next, in both directions.
TEST_F(PicFileQueueTest, SelectsTheOldestRowWithAttemptsLeft) {
    for (const bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "backup" : "restore");
        // State and attempts go to the direction under test, so the same three rows serve both
        // passes.
        auto row = [&](int id, int state, int times) {
            PicRow r{.picfileid = id,
                     .filename = QStringLiteral("f%1.jpg").arg(id),
                     .username = QStringLiteral("用户图%1").arg(id)};
            // Set in both passes, so that the empty id expected for a backup shows it is held back
            // from the result, not merely absent from the row.
            r.snd_b_n_fs_id = QStringLiteral("fs%1").arg(id);
            (backup ? r.snd_state : r.rcv_state) = state;
            (backup ? r.snd_times : r.rcv_times) = times;
            (backup ? r.rcv_state : r.snd_state) = 1;  // the other direction has nothing pending
            return r;
        };
        UseDatabase(CreateAccountSetDb({row(5, 0, 4), row(7, 0, 1), row(9, 1, 1)}));
        const std::optional<PendingRow> next = Select(backup);
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->picfileid, 7);
        EXPECT_EQ(next->filename, QStringLiteral("f7.jpg"));
        EXPECT_EQ(next->username, QStringLiteral("用户图7"));
        EXPECT_EQ(next->snd_b_n_fs_id, backup ? QString() : QStringLiteral("fs7"));
        EXPECT_FALSE(Select(!backup).has_value());
    }
}

// Four counted failures exhaust a row; a fifth (a row changed behind our back) fails it; the
// reset of failed rows makes it pending again.
TEST_F(PicFileQueueTest, LifeOfARowThroughFourAttemptsAndAReset) {
    const QString db = CreateAccountSetDb({{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    UseDatabase(db);
    for (int attempt = 1; attempt <= 4; ++attempt) {
        // The row must still be offered with 0, 1, 2 and 3 failures behind it.
        ASSERT_TRUE(Select(true).has_value()) << "attempt " << attempt;
        Record(Outcome::Failure, 1);
        EXPECT_EQ(ReadPicRow(db, 1).snd_times, attempt);
    }
    // After the fourth failure the state is still 0 and no date is set; the count of 4 alone keeps
    // the row from being selected.
    PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 0);
    EXPECT_TRUE(row.snd_date.isEmpty());
    EXPECT_FALSE(Select(true).has_value());

    Record(Outcome::Failure, 1);
    row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 2);
    EXPECT_EQ(row.snd_times, 4);
    EXPECT_TRUE(IsRecent(row.snd_date)) << row.snd_date.toStdString();

    // The first flag picks the direction, true for backup; the second limits the reset to failed
    // rows.
    EXPECT_EQ(ResetRows(*manager_, kDef, true, true), QStringLiteral("重置成功！"));
    row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 0);
    EXPECT_EQ(row.snd_times, 0);
    EXPECT_TRUE(row.snd_date.isEmpty());
    EXPECT_EQ(Select(true)->picfileid, 1);
    EXPECT_TRUE(ReadErrorLogText(dir_.path()).isEmpty());
}

TEST_F(PicFileQueueTest, GivenUpAndSuccessInBothDirections) {
    const QString db = CreateAccountSetDb(
        {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}, {.picfileid = 2, .filename = QStringLiteral("b.jpg")}});
    UseDatabase(db);
    // Giving up takes a row from 0 attempts straight to state 2 with 4, without the steps between.
    // Using one row per direction shows that the other direction's columns stay at 0.
    Record(Outcome::GivenUp, 1, true);
    Record(Outcome::GivenUp, 2, false);
    EXPECT_EQ(ReadPicRow(db, 1).snd_state, 2);
    EXPECT_EQ(ReadPicRow(db, 1).snd_times, 4);
    EXPECT_TRUE(IsRecent(ReadPicRow(db, 1).snd_date));
    EXPECT_EQ(ReadPicRow(db, 1).rcv_state, 0);
    EXPECT_EQ(ReadPicRow(db, 2).rcv_state, 2);
    EXPECT_EQ(ReadPicRow(db, 2).rcv_times, 4);
    EXPECT_EQ(ReadPicRow(db, 2).snd_state, 0);

    // A success counts as an attempt too, so rcv_times goes from 0 to 1.
    Record(Outcome::Success, 1, false);
    const PicRow restored = ReadPicRow(db, 1);
    EXPECT_EQ(restored.rcv_state, 1);
    EXPECT_EQ(restored.rcv_times, 1);
    EXPECT_TRUE(IsRecent(restored.rcv_date));
}

// The remote id comes from a store's answer: quotes and separators are stored as they are.
TEST_F(PicFileQueueTest, BackupSuccessStoresTheRemoteIdUnchanged) {
    const QString db = CreateAccountSetDb({{.picfileid = 3, .filename = QStringLiteral("c.jpg"), .snd_times = 2}});
    UseDatabase(db);
    // Pasted into the SQL text, the single quote would end the literal and the dashes would start
    // a comment; the commas would upset any code that splits on them.
    const QString remoteId = QStringLiteral("123,4'56\",7;--x");
    Record(Outcome::Success, 3, true, remoteId);
    const PicRow row = ReadPicRow(db, 3);
    EXPECT_EQ(row.snd_state, 1);
    EXPECT_EQ(row.snd_times, 3);
    EXPECT_EQ(row.snd_b_n_fs_id, remoteId);
    EXPECT_TRUE(IsRecent(row.snd_date));
    EXPECT_TRUE(ReadErrorLogText(dir_.path()).isEmpty());
}

// The four rows are done, failed, pending with no attempts left, and pending with 2 used. The
// narrow reset treats the third as failed although its state is 0, and leaves the fourth its count
// of 2.
TEST_F(PicFileQueueTest, ResetOfFailedRowsLeavesDoneAndPendingRowsAndResetOfAllRequeuesThem) {
    const QString db = CreateAccountSetDb({
        {.picfileid = 1,
         .snd_state = 1,
         .snd_times = 1,
         .snd_date = QStringLiteral("2026-01-02 03:04:05"),
         .snd_b_n_fs_id = QStringLiteral("9")},
        {.picfileid = 2, .snd_state = 2, .snd_times = 4, .snd_date = QStringLiteral("2026-01-02 03:04:05")},
        {.picfileid = 3, .snd_times = 4},
        {.picfileid = 4, .snd_times = 2},
    });
    UseDatabase(db);
    ASSERT_EQ(ResetRows(*manager_, kDef, true, true), QStringLiteral("重置成功！"));
    EXPECT_EQ(ReadPicRow(db, 1).snd_state, 1);
    EXPECT_EQ(ReadPicRow(db, 1).snd_date, QStringLiteral("2026-01-02 03:04:05"));
    EXPECT_EQ(ReadPicRow(db, 2).snd_state, 0);
    EXPECT_EQ(ReadPicRow(db, 2).snd_times, 0);
    EXPECT_TRUE(ReadPicRow(db, 2).snd_date.isEmpty());
    EXPECT_EQ(ReadPicRow(db, 3).snd_times, 0);
    EXPECT_EQ(ReadPicRow(db, 4).snd_times, 2);

    ASSERT_EQ(ResetRows(*manager_, kDef, true, false), QStringLiteral("重置成功！"));
    for (int id = 1; id <= 4; ++id) {
        const PicRow row = ReadPicRow(db, id);
        EXPECT_EQ(row.snd_state, 0) << id;
        EXPECT_EQ(row.snd_times, 0) << id;
        EXPECT_TRUE(row.snd_date.isEmpty()) << id;
        EXPECT_EQ(row.snd_b_n_fs_id, id == 1 ? QStringLiteral("9") : QString()) << "ids are kept";
    }
    // With all four rows back at state 0 and 0 attempts, the lowest picfileid comes first.
    EXPECT_EQ(Select(true)->picfileid, 1);
}

TEST_F(PicFileQueueTest, ResetReportsTheDriversMessage) {
    const QString db = CreateAccountSetDb();
    UseDatabase(db);
    // Dropped before kDef is first used, so the reset already fails on connecting. The failure
    // comes back as text, and the database name in it shows that the driver's own message is
    // passed on.
    DropDatabase(db);
    const QString result = ResetRows(*manager_, kDef, false, true);
    EXPECT_TRUE(result.startsWith(QStringLiteral("重置失败！详细信息："))) << result.toStdString();
    EXPECT_TRUE(result.contains(db)) << result.toStdString();
}

// The server ends the pooled session while it is idle: the next outcome fails, is logged as
// F_10000 and leaves the row as it was; the dead connection is not handed out again.
TEST_F(PicFileQueueTest, ConnectionLostBeforeAnOutcomeLeavesTheRowAndIsLogged) {
    const QString db =
        CreateAccountSetDb({{.picfileid = 1, .filename = QStringLiteral("a.jpg")}, {.picfileid = 2, .snd_times = 1}});
    UseDatabase(db);
    // This outcome leaves a session in the pool for TerminateSessions to end; without it the next
    // one would simply open a new connection.
    Record(Outcome::Success, 1, true, QStringLiteral("1"));
    ASSERT_EQ(ReadPicRow(db, 1).snd_state, 1);
    TerminateSessions(db);

    Record(Outcome::Failure, 2);
    EXPECT_EQ(ReadPicRow(db, 2).snd_times, 1);
    const QString log = ReadErrorLogText(dir_.path());
    EXPECT_TRUE(log.contains(QStringLiteral("] [F_10000] [0_7_-1] "))) << log.toStdString();
    // One line break means one record for the one failed outcome.
    EXPECT_EQ(log.count(QStringLiteral("\r\n")), 1);

    // The same outcome now goes through on a working connection: the count moves from 1 to 2 and
    // the log stays as it was.
    Record(Outcome::Failure, 2);
    EXPECT_EQ(ReadPicRow(db, 2).snd_times, 2);
    EXPECT_EQ(ReadErrorLogText(dir_.path()), log);
}

TEST_F(PicFileQueueTest, OutcomeOnAMissingDatabaseIsLoggedNotThrown) {
    const QString db = CreateAccountSetDb({{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    UseDatabase(db);
    DropDatabase(db);
    // RecordOutcome has to swallow the connection error itself, and the log is then the only trace
    // of the lost outcome.
    EXPECT_NO_THROW(Record(Outcome::Success, 1, true, QStringLiteral("x")));
    const QString log = ReadErrorLogText(dir_.path());
    EXPECT_TRUE(log.contains(QStringLiteral("[F_10000] [0_7_-1] "))) << log.toStdString();
    EXPECT_TRUE(log.contains(db)) << log.toStdString();
}

}  // namespace
