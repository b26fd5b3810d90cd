// The worker's timing and attempt rules on the fake clock, with the queue table in memory
// (FakeWorkQueue) and a scripted store: the pick interval, the retry at the 60-second tick,
// the attempt limit, and a refused write-back written again at the tick without sending.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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
    void AddRow(qint32 rowId, const QString& fileName, qint32 accountSetId = kAccountSet) {
        rows_.AddRow(accountSetId, rowId, fileName, QStringLiteral("客户") + QString::number(rowId));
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

// The stores of every lane at once: the rows in flight, the most at a time, a row run twice at
// once or two rows sharing a file, and a gate that holds the runs of the rows the test names
// until it opens or the stop reaches them. Any thread.
class Traffic {
public:
    EntryResult Pass(ScriptedStore& store, const ScriptedStore::Call& call, const EntryResult& result) {
        QSet<QString> files;
        for (const QString& file : call.files) files.insert(file.toCaseFolded());
        // The first file begun, as a store reports it.
        store.CurrentRun().sink.ProgressPanel(ProgressOp::Step, 0);
        std::unique_lock lock(mutex_);
        for (const auto& [row, others] : running_) {
            if (row == call.rowId) runTwice_ = true;
            if (others.intersects(files)) sharedFile_ = true;
        }
        running_.append({call.rowId, files});
        started_.append(call.rowId);
        most_ = qMax(most_, int(running_.size()));
        bool stopped = false;
        if (held_.contains(call.rowId)) {
            ++parked_;
            changed_.notify_all();
            while (held_.contains(call.rowId) && !(stopped = store.CurrentRun().StopAsked()))
                changed_.wait_for(lock, std::chrono::milliseconds(2));
            --parked_;
        }
        for (qsizetype i = 0; i < running_.size(); ++i)
            if (running_[i].first == call.rowId) {
                running_.removeAt(i);
                break;
            }
        changed_.notify_all();
        return stopped ? EntryResult::Failure(OutcomeKind::Stopped, QStringLiteral("序号1：终止传输！")) : result;
    }

    void Hold(const QSet<qint32>& rows) {
        std::lock_guard lock(mutex_);
        held_ = rows;
    }
    void Release(qint32 row) {
        std::lock_guard lock(mutex_);
        held_.remove(row);
        changed_.notify_all();
    }
    void Open() {
        std::lock_guard lock(mutex_);
        held_.clear();
        changed_.notify_all();
    }
    // Until every run is held at the gate (none when it is open): the stores' work takes no
    // time of the fake clock.
    void WaitUntilParked() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(20), [this] { return running_.size() == parked_; });
    }
    QList<qint32> InFlight() const {
        std::lock_guard lock(mutex_);
        QList<qint32> rows;
        for (const auto& [row, files] : running_) rows.append(row);
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    QList<qint32> Started() const {
        std::lock_guard lock(mutex_);
        // A copy of its own: one sharing the list's data would be dropped outside the lock.
        return QList<qint32>(started_.begin(), started_.end());
    }
    int Most() const {
        std::lock_guard lock(mutex_);
        return most_;
    }
    bool RunTwice() const {
        std::lock_guard lock(mutex_);
        return runTwice_;
    }
    bool SharedFile() const {
        std::lock_guard lock(mutex_);
        return sharedFile_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QList<std::pair<qint32, QSet<QString>>> running_;
    QList<qint32> started_;
    QSet<qint32> held_;
    qsizetype parked_ = 0;
    int most_ = 0;
    bool runTwice_ = false;
    bool sharedFile_ = false;
};

class PassCounter final : public ServiceObserver {
public:
    void RowGivenUp(const GivenUpRow&) override {}
    void StoreRan(const QString&, bool, const QString&) override {}
    void WorkerPass() override { passes_.fetch_add(1); }
    void FolderAway(const QString&, const QString&, bool) override {}
    void DatabaseAway(const QString&, const QString&, bool) override {}
    int Passes() const { return passes_.load(); }

private:
    std::atomic<int> passes_{0};
};

bool WaitFor(const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Several backup rows in flight at once, each FTP lane with a scripted store of its own, the
// worker on a thread of its own.
class ParallelRowsTest : public WorkerRulesTest {
protected:
    void SetUp() override {
        WorkerRulesTest::SetUp();
        AddAccountSet(kOtherSet, QStringLiteral("二号账套"));
        setup_.parallelRows = 3;
        setup_.pickIntervalMs = 500;
        for (int lane = 1; lane < DriverSlots::kMaxLanes; ++lane) {
            lanes_.push_back(std::make_unique<ScriptedStore>(service_, StoreKind::Ftp));
            drivers_.SetLane(StoreKind::Ftp, lane, lanes_.back().get());
        }
        SetResult([](const ScriptedStore::Call&) { return EntryResult::Done(); });
        observer_.Set(&passes_);
    }

    void TearDown() override {
        traffic_.Open();
        if (worker_.joinable()) worker_.join();
        observer_.Set(nullptr);
    }

    // Every lane's store answers the same, after the gate.
    void SetResult(const std::function<EntryResult(const ScriptedStore::Call&)>& result) {
        const ScriptedStore::Behaviour behaviour = [this, result](ScriptedStore& store,
                                                                  const ScriptedStore::Call& call) {
            return traffic_.Pass(store, call, result(call));
        };
        store_.SetBehaviour(behaviour);
        for (const std::unique_ptr<ScriptedStore>& lane : lanes_) lane->SetBehaviour(behaviour);
    }

    // The worker runs until stopWhen holds at one of its pauses (asked on its thread, so it
    // may look at the queue), a stop is asked, or ten ticks have passed.
    void StartWorker(std::function<bool()> stopWhen = {}) {
        clock_.AdvanceMs((1000 - clock_.MonotonicMs() % 1000) % 1000);
        startMs_ = clock_.MonotonicMs();
        clock_.SetSleepHook([this, stopWhen](qint64 nowMs) {
            traffic_.WaitUntilParked();
            if ((stopWhen && stopWhen()) || nowMs - startMs_ >= 10 * kTickMs) state_.AskStop();
        });
        state_.Set(WorkerState::Ready);
        worker_ = std::thread([this] {
            TransferWorker(Context()).Run();
            ended_ = true;
        });
    }

    // Whether the worker ended within the wait.
    bool WorkerEnds() {
        const bool ended = WaitFor([this] { return ended_.load(); });
        if (ended) worker_.join();
        clock_.SetSleepHook({});
        return ended;
    }

    // The worker has gone through that many passes more.
    bool PassesGoBy(int passes) {
        const int from = passes_.Passes();
        return WaitFor([&] { return passes_.Passes() >= from + passes; });
    }

    // Whether every row of the list is done (on the worker thread only, while it runs).
    bool AllDone(const QList<std::pair<qint32, qint32>>& rows) const {
        for (const auto& [set, row] : rows)
            if (rows_.RowOf(set, row).state != 1) return false;
        return true;
    }

    // The rows in the order they were first sent, of one account set.
    QList<qint32> StartedOf(const QSet<qint32>& rowsOfSet) const {
        QList<qint32> started;
        for (const qint32 row : traffic_.Started())
            if (rowsOfSet.contains(row)) started.append(row);
        return started;
    }

    static constexpr qint32 kOtherSet = 8;
    std::vector<std::unique_ptr<ScriptedStore>> lanes_;
    Traffic traffic_;
    PassCounter passes_;
    std::thread worker_;
    std::atomic<bool> ended_{false};
};

// With three lanes, three rows go at once and no fourth while they last; as each row is done
// the next pick takes the oldest row of its account set not in flight, the account sets in
// turn; picks stay the interval apart; every row is sent and recorded once.
TEST_F(ParallelRowsTest, ThreeRowsInFlightInPickOrderEachDoneOnce) {
    QList<std::pair<qint32, qint32>> all;
    QSet<qint32> held;
    for (int i = 1; i <= 4; ++i) {
        AddRow(i, QStringLiteral("a%1.jpg").arg(i));
        AddRow(10 + i, QStringLiteral("b%1.jpg").arg(i), kOtherSet);
        all << std::pair{kAccountSet, i} << std::pair{kOtherSet, 10 + i};
        held << i << 10 + i;
    }
    // Whether the rows of each account set sent so far are its oldest ones.
    const auto oldestFirst = [this](const QList<qint32>& started) {
        for (const int base : {0, 10}) {
            QList<qint32> ofSet;
            for (const qint32 row : started)
                if (row > base && row <= base + 4) ofSet.append(row);
            std::sort(ofSet.begin(), ofSet.end());
            for (qsizetype i = 0; i < ofSet.size(); ++i)
                if (ofSet[i] != base + 1 + i) return false;
        }
        return true;
    };
    traffic_.Hold(held);
    StartWorker([&] { return AllDone(all); });
    // Each time the lanes are full again, one row is let go.
    for (qsizetype picked = 3; picked <= all.size(); ++picked) {
        SCOPED_TRACE(picked);
        const qsizetype inFlight = qMin<qsizetype>(3, all.size() - picked + 3);
        ASSERT_TRUE(
            WaitFor([&] { return traffic_.Started().size() == picked && traffic_.InFlight().size() == inFlight; }));
        ASSERT_TRUE(PassesGoBy(5));
        EXPECT_EQ(traffic_.Started().size(), picked);
        EXPECT_TRUE(oldestFirst(traffic_.Started())) << traffic_.Started().size();
        if (picked == 3) {
            EXPECT_EQ(traffic_.InFlight(), (QList<qint32>{1, 2, 11}));  // 7, 8, the empty pick, 7
            // The panel names each row in flight with its store and file, lane by lane, and
            // stays open while any of them is.
            EXPECT_EQ(
                sink_.StoreCaptions().last(),
                QStringLiteral("[ftp服务器备份中...]a1.jpg [ftp服务器备份中...]b1.jpg [ftp服务器备份中...]a2.jpg"));
            const QList<std::pair<ProgressOp, int>> ops = sink_.PanelOps();
            ASSERT_FALSE(ops.isEmpty());
            EXPECT_EQ(ops.first(), std::pair(ProgressOp::Begin, 1));
            for (const auto& [op, count] : ops) EXPECT_NE(op, ProgressOp::End);
        }
        traffic_.Release(traffic_.InFlight().first());
    }
    traffic_.Open();
    ASSERT_TRUE(WorkerEnds());

    EXPECT_EQ(traffic_.Most(), 3);
    EXPECT_FALSE(traffic_.RunTwice());
    QHash<qint32, int> records;
    for (const FakeWorkQueue::RecordCall& record : rows_.RecordCalls()) {
        EXPECT_EQ(record.outcome, Outcome::Success) << record.rowId;
        ++records[record.rowId];
    }
    for (const auto& [set, row] : all) EXPECT_EQ(records.value(row), 1) << "row " << row;
    const QList<qint64> picks = rows_.PicksAtMs();
    for (qsizetype i = 1; i < picks.size(); ++i) EXPECT_GE(picks[i] - picks[i - 1], 500) << "pick " << i;
}

// A row whose name or a variant of it is a file of a row in flight waits until that row is
// done, and the rows behind it go meanwhile; case aside, as the folder's file system may take it.
TEST_F(ParallelRowsTest, ARowSharingAFileWithARowInFlightWaitsForIt) {
    AddRow(1, QStringLiteral("a.jpg"));
    ASSERT_TRUE(WritePicture(QStringLiteral("l_a.jpg")));
    AddRow(2, QStringLiteral("a.jpg"));    // the same picture queued again
    AddRow(3, QStringLiteral("L_A.jpg"));  // a variant of it by name
    AddRow(4, QStringLiteral("b.jpg"));
    const QList<std::pair<qint32, qint32>> all{{kAccountSet, 1}, {kAccountSet, 2}, {kAccountSet, 3}, {kAccountSet, 4}};
    traffic_.Hold({1, 4});
    StartWorker([&] { return AllDone(all); });
    ASSERT_TRUE(WaitFor([&] { return traffic_.InFlight().size() == 2; }));
    // A lane is free and passes go by meanwhile (resting on the rows in flight once a cycle
    // over the account sets found nothing to add).
    ASSERT_TRUE(PassesGoBy(20));
    EXPECT_EQ(traffic_.InFlight(), (QList<qint32>{1, 4}));
    traffic_.Open();
    ASSERT_TRUE(WorkerEnds());

    EXPECT_FALSE(traffic_.SharedFile());
    QList<qint32> started = traffic_.Started();
    ASSERT_EQ(started.size(), 4);
    std::sort(started.begin(), started.begin() + 2);  // the first two went together
    EXPECT_EQ(started, (QList<qint32>{1, 4, 2, 3}));
}

// A stop ends every row in flight: the rows it cut off are left as they were, uncounted; a row
// whose stores were done before it is recorded.
TEST_F(ParallelRowsTest, AStopEndsTheRowsInFlightAndCountsNoneOfThem) {
    setup_.parallelRows = 4;
    for (int i = 1; i <= 4; ++i) AddRow(i, QStringLiteral("p%1.jpg").arg(i));
    traffic_.Hold({1, 2, 3});
    StartWorker();
    ASSERT_TRUE(WaitFor([&] { return traffic_.Started().size() == 4 && traffic_.InFlight().size() == 3; }));
    ASSERT_TRUE(PassesGoBy(3));
    state_.AskStop();
    ASSERT_TRUE(WorkerEnds());

    EXPECT_TRUE(traffic_.InFlight().isEmpty());
    const QList<FakeWorkQueue::RecordCall> records = rows_.RecordCalls();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].rowId, 4);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(rows_.RowOf(kAccountSet, i).state, 0) << i;
        EXPECT_EQ(rows_.RowOf(kAccountSet, i).times, 0) << i;
    }
    EXPECT_EQ(rows_.Releases(), 1);
}

// Each row's fate is its own: a row the server refuses fails, counted, and is tried again only
// at the next tick of the 60-second clock; a row whose write-back the database refuses is
// written again at the tick and never sent again; the other rows are done once.
TEST_F(ParallelRowsTest, EachRowsFateIsItsOwn) {
    for (int i = 1; i <= 4; ++i) AddRow(i, QStringLiteral("p%1.jpg").arg(i));
    rows_.RefuseWrites(kAccountSet, 2, true);
    SetResult([](const ScriptedStore::Call& call) {
        return call.rowId == 1 ? ScriptedStore::Refused(QStringLiteral("550 拒绝")) : EntryResult::Done();
    });
    // Row 1 fails only once the others are done: its failure sends the worker to wait for the tick.
    traffic_.Hold({1});
    StartWorker([this] { return rows_.RowOf(kAccountSet, 1).times == 2; });
    ASSERT_TRUE(WaitFor([&] { return traffic_.Started().size() == 4 && traffic_.InFlight().size() == 1; }));
    traffic_.Release(1);
    ASSERT_TRUE(WorkerEnds());

    QHash<qint32, QList<qint64>> sent;
    QList<ScriptedStore::Call> calls = store_.Calls();
    for (const std::unique_ptr<ScriptedStore>& lane : lanes_) calls += lane->Calls();
    for (const ScriptedStore::Call& call : calls) sent[call.rowId].append(call.atMs - startMs_);
    for (const qint32 row : {2, 3, 4}) EXPECT_EQ(sent[row].size(), 1) << row;
    QHash<qint32, QList<qint64>> written;
    for (const FakeWorkQueue::RecordCall& record : rows_.RecordCalls())
        written[record.rowId].append(record.atMs - startMs_);
    ASSERT_EQ(written[1].size(), 2);
    std::sort(sent[1].begin(), sent[1].end());
    ASSERT_EQ(sent[1].size(), 2);
    // The retry comes after the tick that followed the failure.
    EXPECT_GT(sent[1][1] / kTickMs, written[1][0] / kTickMs);
    ASSERT_GE(written[2].size(), 2);
    EXPECT_GT(written[2][1] / kTickMs, written[2][0] / kTickMs);
    EXPECT_LT(written[2][1] % kTickMs, 1000);
    EXPECT_EQ(rows_.RowOf(kAccountSet, 2).state, 0);
    EXPECT_EQ(rows_.RowOf(kAccountSet, 3).state, 1);
    EXPECT_EQ(rows_.RowOf(kAccountSet, 4).state, 1);
}

}  // namespace
