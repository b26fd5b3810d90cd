// The worker's timing and attempt rules on the fake clock, with the queue table in memory
// (FakeWorkQueue) and a scripted store: the pick interval, the retry at the 60-second tick,
// the attempt limit, and a refused write-back written again at the tick without sending.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <functional>

#include "base/ProcessValues.h"
#include "config/SetupSettings.h"
#include "db/DataModule.h"
#include "db/PicFileQueue.h"
#include "logs/LogWriter.h"
#include "service/CurrentRow.h"
#include "service/DriverSlots.h"
#include "service/GiveUpNotices.h"
#include "service/RowQueue.h"
#include "service/ServiceObserver.h"
#include "service/StatusModel.h"
#include "service/TransferService.h"
#include "service/TransferWorker.h"
#include "service/WorkerState.h"
#include "support/FakeClock.h"
#include "support/FakeWorkQueue.h"
#include "support/RecordingSink.h"
#include "support/ScriptedStore.h"

namespace {

constexpr qint32 kAccountSet = 7;
constexpr qint64 kTickMs = 60'000;

class WorkerRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        values_.programFolder = folder_.path();
        setup_.serviceStableSeconds = 0;  // the files are settled at first sight
        AddAccountSet(kAccountSet, QStringLiteral("一号账套"));
        drivers_.Set(StoreKind::Ftp, &store_);
        settings_->M_flag0 = 1;
        settings_->Bak_path = folder_.filePath(QStringLiteral("bak")) + u'/';  // as the settings keep it
        ASSERT_TRUE(QDir().mkpath(settings_->Bak_path));
        settings_->ftp.F_flag = 1;
        settings_->ftp.F_host = QStringLiteral("127.0.0.1");
        settings_->ftp.F_username = QStringLiteral("ftpuser");
        settings_->ftp.F_password = QStringLiteral("ftppw");
        settings_->ftp.F_folder = QStringLiteral("pictures");
    }

    void AddAccountSet(qint32 id, const QString& name) {
        values_.accountSets.ids.append(id);
        values_.accountSets.names.append(name);
    }

    // A pending row whose picture is in the backup folder.
    void AddRow(qint32 rowId, const QString& fileName) {
        rows_.AddRow(kAccountSet, rowId, fileName, QStringLiteral("客户") + QString::number(rowId));
        ASSERT_TRUE(WritePicture(fileName));
    }

    bool AgePicture(const QString& fileName) {
        QFile file(settings_->Bak_path + fileName);
        return file.open(QIODevice::ReadWrite) &&
               file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }

    // No rows, no pictures.
    void Empty() {
        rows_.Clear();
        ASSERT_TRUE(QDir(settings_->Bak_path).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(settings_->Bak_path));
    }

    bool WritePicture(const QString& fileName) {
        QFile file(settings_->Bak_path + fileName);
        return file.open(QIODevice::WriteOnly) && file.write("picture") == 7;
    }

    // Runs the worker on this thread for that much fake time from its start; atEverySleep
    // runs after each of its pauses.
    void RunFor(qint64 ms, const std::function<void()>& atEverySleep = {}) {
        // On a whole second, as the worker's clocks count in seconds.
        clock_.AdvanceMs((1000 - clock_.MonotonicMs() % 1000) % 1000);
        startMs_ = clock_.MonotonicMs();
        clock_.SetSleepHook([&, ms](qint64 nowMs) {
            if (atEverySleep) atEverySleep();
            if (nowMs - startMs_ >= ms) state_.AskStop();
        });
        state_.Set(WorkerState::Ready);
        TransferWorker(Context()).Run();
        clock_.SetSleepHook({});
    }

    WorkerContext Context() {
        return WorkerContext{.settings = settings_,
                             .setup = setup_,
                             .queue = queue_,
                             .rows = rows_,
                             .drivers = drivers_,
                             .status = status_,
                             .notices = notices_,
                             .observer = observer_,
                             .sink = sink_,
                             .clock = clock_,
                             .log = log_,
                             .state = state_,
                             .shown = shown_,
                             .serviceStarted = started_,
                             .programFolder = values_.programFolder,
                             .customerName = QStringLiteral("测试客户")};
    }

    // The store's calls, in fake milliseconds since the worker started.
    QList<qint64> StoreCallsSinceStart() const {
        QList<qint64> times;
        for (const ScriptedStore::Call& call : store_.Calls()) times.append(call.atMs - startMs_);
        return times;
    }

    QTemporaryDir folder_;
    FakeClock clock_;
    ProcessValues values_;
    SetupSettings setup_;
    LogWriter log_{folder_.path()};           // the lists' logs and the error log in the test's folder
    DataModule data_{values_, setup_, log_};  // never connects: the rows are the fake's
    RecordingSink sink_;
    RowQueue queue_{data_, values_};
    FakeWorkQueue rows_{clock_};
    std::shared_ptr<ServiceSettings> settings_ = std::make_shared<ServiceSettings>();
    CurrentRow shown_;
    StatusModel status_{sink_, log_, [] { return EntryContext{}; }};
    GiveUpNotices notices_{sink_, clock_, [] { return QStringLiteral("测试"); }};
    ObserverSlot observer_;
    DriverSlots drivers_;
    AtomicWorkerState state_;
    std::atomic<bool> started_{true};
    TransferService service_{values_, data_, setup_, sink_, clock_};  // the scripted store's
    ScriptedStore store_{service_, StoreKind::Ftp};
    qint64 startMs_ = 0;
};

TEST_F(WorkerRulesTest, NoTwoPicksCloserThanThePickInterval) {
    AddAccountSet(8, QStringLiteral("二号账套"));
    for (const int intervalMs : {2000, 500, 5000}) {
        SCOPED_TRACE(intervalMs);
        setup_.pickIntervalMs = intervalMs;
        Empty();
        RunFor(3 * kTickMs);
        const QList<qint64> picks = rows_.PicksAtMs();
        // Two account sets: two picks look at rows, the third starts the list again; a pick
        // comes within a few passes of its interval.
        ASSERT_GE(picks.size(), (3 * kTickMs / intervalMs) * 2 / 3 / 2);
        EXPECT_GE(picks.first() - startMs_, intervalMs);
        for (qsizetype i = 1; i < picks.size(); ++i) EXPECT_GE(picks[i] - picks[i - 1], intervalMs) << "pick " << i;
    }
}

// The interval runs from pick to pick, beside the row's work: a row that took longer is
// followed by the next pick at once, a shorter one by the pick when the interval is over, and
// no pause of the worker's passes is added to either. One account set: a cycle is its pick
// and the empty pick that closes the cycle.
TEST_F(WorkerRulesTest, PicksAreTheIntervalApartWithTheRowsWorkInsideIt) {
    constexpr qint64 kIntervalMs = 2000;
    setup_.pickIntervalMs = kIntervalMs;
    for (const qint64 workMs : {0, 1500, 3000, 5000}) {
        SCOPED_TRACE(workMs);
        Empty();
        for (int id = 1; id <= 20; ++id) AddRow(id, QStringLiteral("p%1.jpg").arg(id));
        store_.SetBehaviour([this, workMs](ScriptedStore&, const ScriptedStore::Call&) {
            clock_.AdvanceMs(workMs);
            return EntryResult::Done();
        });
        RunFor(kTickMs - 5000);
        const QList<qint64> picks = rows_.PicksAtMs();
        ASSERT_GE(picks.size(), 5);
        const qint64 cycleMs = qMax(kIntervalMs, workMs) + kIntervalMs;
        for (qsizetype i = 1; i < picks.size(); ++i) {
            EXPECT_GE(picks[i] - picks[i - 1], cycleMs) << "pick " << i;
            EXPECT_LE(picks[i] - picks[i - 1], cycleMs + 10) << "pick " << i;
        }
    }
}

// Counted failures (the server refused the file) give the row up with its fourth; failures
// that say nothing about the file (a lost line) are tried at every tick for as long as they
// last, and write nothing. The new picture must stand still for half a minute before it is
// first sent, so the tick of the clock that started with the worker and a minute after the
// failure are apart.
TEST_F(WorkerRulesTest, AFailedRowIsTriedAtEachTickUntilItsFourthCountedFailure) {
    struct Case {
        const char* name;
        EntryResult failure;
        int storeCalls;
        int records;
        int times;
    };
    const QList<Case> cases = {
        {"counted", ScriptedStore::Refused(QStringLiteral("550 拒绝")), kMaxAttempts, kMaxAttempts, kMaxAttempts},
        {"uncounted", ScriptedStore::Failure(OutcomeKind::Network, QStringLiteral("连接断开")), 8, 0, 0},
    };
    setup_.serviceStableSeconds = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Empty();
        store_.SetBehaviour(ScriptedStore::Returns(c.failure));
        AddRow(1, QStringLiteral("a.jpg"));
        const int callsBefore = store_.CallCount();
        // Once sent, the picture is an old one, so a retry finds it settled at first sight.
        bool aged = false;
        RunFor(8 * kTickMs - 1000, [&] {
            if (!aged && store_.CallCount() > callsBefore) aged = AgePicture(QStringLiteral("a.jpg"));
        });
        const QList<qint64> calls = StoreCallsSinceStart().mid(callsBefore);
        ASSERT_EQ(calls.size(), c.storeCalls);
        // The first attempt at a pick once the picture has stood still since a pick first saw
        // it; each retry at a pick after the next tick (a cycle over the account sets takes one
        // pick more than their number).
        const qint64 settledMs = setup_.serviceStableSeconds * 1000;
        const qint64 withinMs = 2 * setup_.pickIntervalMs + 1000;
        EXPECT_GE(calls[0], settledMs);
        EXPECT_LT(calls[0], settledMs + 2 * withinMs);
        for (qsizetype i = 1; i < calls.size(); ++i) {
            EXPECT_GE(calls[i], i * kTickMs) << "attempt " << i + 1;
            EXPECT_LT(calls[i], i * kTickMs + withinMs) << "attempt " << i + 1;
        }
        const QList<FakeWorkQueue::RecordCall> records = rows_.RecordCalls();
        ASSERT_EQ(records.size(), c.records);
        for (qsizetype i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].outcome, Outcome::Failure);
            EXPECT_EQ(records[i].givenUp, i == kMaxAttempts - 1) << "write " << i + 1;
        }
        EXPECT_EQ(rows_.RowOf(kAccountSet, 1).times, c.times);
    }
}

// The store's copy stands while only its record is missing: the row is written again at the
// next tick, and never sent again, however often the database refuses; the rows behind it go
// on meanwhile.
TEST_F(WorkerRulesTest, ARefusedWriteBackIsWrittenAgainAtTheTickWithoutSending) {
    struct Case {
        const char* name;
        bool refuseOnce;
        int records;
        int state;
    };
    const QList<Case> cases = {
        {"taken at the first tick", true, 2, 1},
        {"refused at every tick, then left", false, kMaxAttempts, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Empty();
        store_.SetBehaviour(ScriptedStore::Returns(EntryResult::Done()));
        AddRow(1, QStringLiteral("a.jpg"));
        AddRow(2, QStringLiteral("b.jpg"));
        rows_.RefuseWrites(kAccountSet, 1, true);
        const int callsBefore = store_.CallCount();
        RunFor(6 * kTickMs, [&] {
            if (c.refuseOnce && !rows_.RecordCalls().isEmpty()) rows_.RefuseWrites(kAccountSet, 1, false);
        });
        QList<qint32> sent;
        for (const ScriptedStore::Call& call : store_.Calls().mid(callsBefore)) sent.append(call.rowId);
        EXPECT_EQ(sent, (QList<qint32>{1, 2}));
        QList<qint64> writesOfRow1;
        for (const FakeWorkQueue::RecordCall& record : rows_.RecordCalls())
            if (record.rowId == 1) writesOfRow1.append(record.atMs - startMs_);
        ASSERT_EQ(writesOfRow1.size(), c.records);
        for (qsizetype i = 1; i < writesOfRow1.size(); ++i) {
            EXPECT_GE(writesOfRow1[i], i * kTickMs) << "write " << i + 1;
            EXPECT_LT(writesOfRow1[i], i * kTickMs + 1000) << "write " << i + 1;
        }
        EXPECT_EQ(rows_.RowOf(kAccountSet, 1).state, c.state);
        EXPECT_EQ(rows_.RowOf(kAccountSet, 2).state, 1);
    }
}

TEST_F(WorkerRulesTest, TheWorkerLetsGoOfTheQueueWhenItEnds) {
    RunFor(10'000);
    EXPECT_EQ(rows_.Releases(), 1);
    EXPECT_GT(rows_.NextRowCalls(), 0);
}

}  // namespace
