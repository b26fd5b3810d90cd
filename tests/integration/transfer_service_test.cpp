// The service switch: start and stop sequences, the start check, the stop handshake with a
// store at work, and the rule that there is never more than one worker.
#include <QDir>
#include <atomic>
#include <chrono>
#include <thread>

#include "base/AppError.h"
#include "base/ProcessValues.h"
#include "support/ErrorLogText.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "transfer/StatusTexts.h"

namespace {

const QString kStarted = QStringLiteral("启动服务！");
const QString kStopped = QStringLiteral("停止服务！");

class TransferServiceTest : public ServiceTest {
protected:
    // One account set with one backup row whose file exists.
    QString OneRow() {
        const QString db =
            AddAccountSet(3, QStringLiteral("001账套"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
        BakFile(QStringLiteral("a.jpg"));
        return db;
    }
    WorkerState WorkerNow() { return Service().Worker().Get(); }
    // Worker bodies running at once, from the start and stop entries in list order.
    int MostWorkersAtOnce() const {
        int running = 0, most = 0;
        for (const ListEntry& e : sink_.Entries()) {
            if (e.text == kStarted) most = std::max(most, ++running);
            if (e.text == kStopped) --running;
        }
        return most;
    }
};

TEST_F(TransferServiceTest, StartAndStopSequencesShowEveryStep) {
    OneRow();
    WriteSettings(FtpBackup());
    CreateService();
    Store(StoreKind::Ftp).SetBehaviour(ScriptedStore::Returns(EntryResult::Done()));
    SwitchOn();
    ASSERT_TRUE(WaitForEntryText(QStringLiteral("[ftp服务器]")));
    SwitchOff();

    EXPECT_EQ(sink_.ServiceSwitches(),
              (QList<std::pair<QString, int>>{{QStringLiteral("已启动服务"), 0}, {QStringLiteral("已停止服务"), 1}}));
    EXPECT_EQ(sink_.WaitTexts(), (QStringList{QStringLiteral("正在启动服务，请稍候......"),
                                              QStringLiteral("正在停止服务，请稍候......")}));
    EXPECT_EQ(sink_.HideWaitCount(), 2);
    const QStringList journal = sink_.Journal();
    ASSERT_GE(journal.size(), 4);
    EXPECT_EQ(journal.at(0), QStringLiteral("switch 已启动服务 0"));
    EXPECT_EQ(journal.at(1), QStringLiteral("panel 1 0"));  // progress panel hidden first
    EXPECT_EQ(journal.at(2), QStringLiteral("wait 正在启动服务，请稍候......"));
    EXPECT_EQ(journal.last(), QStringLiteral("unwait"));
    EXPECT_EQ(journal.at(journal.size() - 2), QStringLiteral("panels 账套： | 状态：已停止服务"));
    EXPECT_TRUE(journal.contains(QStringLiteral("panels 账套：001账套 | 状态：已启动服务")));
    EXPECT_TRUE(journal.contains(QStringLiteral("panel3 状态：已启动服务[运行中●]")));

    const QStringList texts = sink_.EntryTexts();
    EXPECT_EQ(texts.first(), kStarted);
    EXPECT_EQ(texts.last(), kStopped);
    EXPECT_EQ(sink_.Entries().first().status, QStringLiteral("启动[1]"));
    EXPECT_EQ(WorkerNow(), WorkerState::Ended);
    EXPECT_FALSE(Service().Worker().Serving());
    EXPECT_EQ(Store(StoreKind::Ftp).Calls().first().files, QStringList{QStringLiteral("a.jpg")});
}

struct StartCase {
    const char* name;
    std::function<void(ServiceSettings&)> change;
    std::array<bool, 3> built;
    bool starts;
    QString errorText;  // expected in the error log, if any
};

TEST_F(TransferServiceTest, StartCheckDecidesWhetherTheWorkerStarts) {
    OneRow();
    const StartCase cases[] = {
        {"ftp configured", [](ServiceSettings&) {}, {false, true, false}, true, {}},
        {"no store enabled", [](ServiceSettings& s) { s.ftp.F_flag = 0; }, {true, true, true}, false, {}},
        {"backup without folder", [](ServiceSettings& s) { s.Bak_path.clear(); }, {true, true, true}, false, {}},
        {"ftp without host", [](ServiceSettings& s) { s.ftp.F_host.clear(); }, {true, true, true}, false, {}},
        {"baidu enabled but not built",
         [](ServiceSettings& s) { EnableBaidu(s); },
         {false, true, true},
         false,
         QStringLiteral("[Srv_10000] [0_0_-1] 本程序尚未提供百度网盘存储，请在图文配置中关闭该存储。")},
        {"dingtalk enabled but not built",
         [](ServiceSettings& s) { EnableDingtalk(s); },
         {true, true, false},
         false,
         QStringLiteral("[Srv_10000] [0_0_-1] 本程序尚未提供钉盘存储，请在图文配置中关闭该存储。")},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        sink_.Clear();
        QDir(ProgramFolder() + QStringLiteral("/ErrorLog")).removeRecursively();
        ServiceSettings settings = FtpBackup();
        c.change(settings);
        WriteSettings(settings);
        CreateService(c.built);
        SwitchOn();
        Service().WaitForBackgroundThreads();
        if (c.starts) {
            ASSERT_TRUE(WaitForEntryText(kStarted));
        }
        EXPECT_EQ(Service().Worker().Serving(), c.starts);
        EXPECT_EQ(sink_.HasEntry(EntryKind::Reminder, QStringLiteral("请配置图文")), !c.starts);
        EXPECT_EQ(sink_.HasEntry(EntryKind::Start, kStarted), c.starts);
        // The switch keeps showing the service as started either way.
        EXPECT_EQ(sink_.ServiceSwitches().last().first, QStringLiteral("已启动服务"));
        EXPECT_EQ(sink_.StatusPanels().last().second, QStringLiteral("状态：已启动服务"));
        if (!c.errorText.isEmpty()) {
            EXPECT_TRUE(ReadErrorLogText(ProgramFolder()).contains(c.errorText));
        }
        SwitchOff();
        for (const StoreKind kind : {StoreKind::Baidu, StoreKind::Ftp, StoreKind::Dingtalk}) {
            if (c.built[static_cast<int>(kind)] && !c.starts) {
                EXPECT_EQ(Store(kind).CallCount(), 0);
            }
        }
    }
}

TEST_F(TransferServiceTest, WithoutAccountSetsTheServiceSaysSoAtEveryPick) {
    WriteSettings(FtpBackup());
    CreateService();
    SwitchOn();
    ASSERT_TRUE(WaitForFakeTime(7000));
    ASSERT_TRUE(WaitUntil([&] { return TextsOfKind(EntryKind::Reminder).count(QStringLiteral("当前无账套")) >= 3; }));
    SwitchOff();
    const QStringList texts = sink_.EntryTexts();
    EXPECT_EQ(texts.at(0), QStringLiteral("请配置数据库"));
    EXPECT_EQ(texts.at(1), kStarted);
    EXPECT_EQ(texts.at(2), QStringLiteral("当前无账套"));
    EXPECT_TRUE(sink_.Journal().contains(QStringLiteral("panels 账套：当前无账套 | 状态：已启动服务")));
    EXPECT_EQ(Store(StoreKind::Ftp).CallCount(), 0);
}

// The stop reaches the store through the stop check; the worker adds its last entry only
// after the store has given up, and the stop sequence waits for that.
TEST_F(TransferServiceTest, StopDuringABlockingStoreWaitsForTheStoreToReact) {
    const QString db = OneRow();
    WriteSettings(FtpBackup());
    CreateService();
    ScriptedStore& ftp = Store(StoreKind::Ftp);
    ftp.SetBehaviour([](ScriptedStore& s, const ScriptedStore::Call&) {
        return s.WaitUntilStopped(ScriptedStore::Failure(
            OutcomeKind::Network, QStringLiteral("序号1：Socket Error # 103\r\nSoftware caused connection abort")));
    });
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] { return ftp.Running(); }));
    SwitchOff();

    EXPECT_GE(ftp.DisconnectRequests(), 1);
    EXPECT_EQ(WorkerNow(), WorkerState::Ended);
    const QStringList journal = sink_.Journal();
    const qsizetype failure = journal.indexOf(QStringLiteral("entry 失败[2] 网络异常(60秒后自动重试)[ftp服务器]"));
    const qsizetype stopped = journal.indexOf(QStringLiteral("entry 停止[3] 停止服务！"));
    const qsizetype unwait = journal.lastIndexOf(QStringLiteral("unwait"));
    ASSERT_NE(failure, -1);
    EXPECT_LT(failure, stopped);
    EXPECT_LT(stopped, unwait);
    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 0);
    EXPECT_EQ(row.snd_times, 0);
}

// A store that never reacts: the stop sequence gives up after 15 s of the clock, and so does
// a new start waiting for the old worker: it says so, starts nothing and puts the switch back
// to off. Once the store lets go the worker ends, and the next start runs a new one.
TEST_F(TransferServiceTest, AStuckWorkerIsWaitedForBoundedlyAndNeverRunsBesideANewOne) {
    const QString db = OneRow();
    WriteSettings(FtpBackup());
    CreateService();
    ScriptedStore& ftp = Store(StoreKind::Ftp);
    ftp.SetBehaviour([](ScriptedStore& s, const ScriptedStore::Call& call) {
        if (s.CallCount() == 1) return s.WaitUntilReleased(ScriptedStore::Failure(OutcomeKind::Stopped, kStopMarker));
        Q_UNUSED(call);
        return EntryResult::Done();
    });
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] { return ftp.Running(); }));
    const qint64 before = clock_.MonotonicMs();
    SwitchOff();
    EXPECT_GE(clock_.MonotonicMs() - before, 15000);
    EXPECT_FALSE(Service().Worker().Serving());
    EXPECT_TRUE(Service().WorkerStillEnding());
    EXPECT_FALSE(sink_.HasEntry(EntryKind::Stop, kStopped));
    EXPECT_EQ(sink_.HideWaitCount(), 2);

    const qint64 startAt = clock_.MonotonicMs();
    SwitchOn();
    Service().WaitForBackgroundThreads();
    EXPECT_GE(clock_.MonotonicMs() - startAt, 15000);
    EXPECT_TRUE(sink_.HasEntry(EntryKind::Error, kOldWorkerStillEndingText));
    EXPECT_EQ(sink_.EntriesOfKind(EntryKind::Start).size(), 1) << "no second worker";
    EXPECT_FALSE(Service().Running());
    EXPECT_EQ(sink_.ServiceSwitches().last(), std::make_pair(QStringLiteral("已停止服务"), 1));
    EXPECT_EQ(sink_.HideWaitCount(), 3);

    ftp.Release();
    ASSERT_TRUE(WaitUntil([&] { return WorkerNow() == WorkerState::Ended; }));
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] { return sink_.EntriesOfKind(EntryKind::Start).size() == 2; }));
    ASSERT_TRUE(WaitForEntryText(QStringLiteral("[ftp服务器]")));
    SwitchOff();

    EXPECT_EQ(MostWorkersAtOnce(), 1);
    EXPECT_EQ(ftp.MaxConcurrentRuns(), 1);
    EXPECT_EQ(ftp.CallCount(), 2);
    // The stopped attempt was not counted; the new worker sent the row again.
    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 1);
    EXPECT_EQ(row.snd_times, 1);
}

// The exit after a stop that outlasted its 15 s: the worker has ended since, after its row
// came back from the store. The exit neither asks it again nor waits for it.
TEST_F(TransferServiceTest, ExitAfterASlowStopDoesNotWaitForAnEndedWorker) {
    OneRow();
    WriteSettings(FtpBackup());
    CreateService();
    ScriptedStore& ftp = Store(StoreKind::Ftp);
    ftp.SetBehaviour([](ScriptedStore& s, const ScriptedStore::Call&) {
        return s.WaitUntilReleased(ScriptedStore::Failure(OutcomeKind::Stopped, kStopMarker));
    });
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] { return ftp.Running(); }));
    SwitchOff();
    ASSERT_TRUE(Service().WorkerStillEnding());
    ftp.Release();
    ASSERT_TRUE(WaitUntil([&] { return WorkerNow() == WorkerState::Ended; }))
        << "the dispatcher's outcome after the stop sequence did not undo the stop";

    const qint64 before = clock_.MonotonicMs();
    Service().ExitSequence();
    EXPECT_LT(clock_.MonotonicMs() - before, 15000) << "no wait for a worker that has ended";
    EXPECT_EQ(WorkerNow(), WorkerState::Ended);
    EXPECT_FALSE(Service().WorkerStillEnding());
    EXPECT_FALSE(Service().Worker().Serving());
    EXPECT_EQ(sink_.WaitTexts().last(), QStringLiteral("正在退出系统，请稍候......"));
}

// Settings loaded again while a worker is still ending (the storage dialog saved after a stop
// that gave up on it) are not the ones that worker goes on with: its row, begun as a backup,
// is recorded as a backup.
TEST_F(TransferServiceTest, AWorkerStillEndingKeepsTheSettingsItStartedWith) {
    const QString db = OneRow();
    WriteSettings(FtpBackup());
    CreateService();
    ScriptedStore& ftp = Store(StoreKind::Ftp);
    ftp.SetBehaviour(
        [](ScriptedStore& s, const ScriptedStore::Call&) { return s.WaitUntilReleased(EntryResult::Done()); });
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] { return ftp.Running(); }));
    SwitchOff();
    ASSERT_TRUE(Service().WorkerStillEnding());

    ServiceSettings restore = FtpBackup();
    restore.M_flag0 = 0;
    restore.Restore_path = RestoreFolder();
    WriteSettings(restore);
    Service().LoadSettings();
    EXPECT_FALSE(Service().Settings().IsBackup());
    ftp.Release();
    ASSERT_TRUE(WaitUntil([&] { return WorkerNow() == WorkerState::Ended; }));

    const PicRow row = ReadPicRow(db, 1);
    EXPECT_EQ(row.snd_state, 1);
    EXPECT_EQ(row.snd_times, 1);
    EXPECT_EQ(row.rcv_state, 0);
    EXPECT_EQ(row.rcv_times, 0);
}

// The stop asks only a worker in its cycle; one already asked is waited for again, while an
// ended one, a verification, no worker at all and one whose stop has already waited its
// bound in vain are left alone.
TEST_F(TransferServiceTest, StopWorkerAsksOnlyAWorkerThatRuns) {
    WriteSettings(FtpBackup());
    CreateService();
    const std::tuple<WorkerState, WorkerState, bool> cases[] = {
        {WorkerState::Ended, WorkerState::Ended, false},
        {WorkerState::Verifying, WorkerState::Verifying, false},
        {WorkerState::StopAsked, WorkerState::StopAsked, true},
        {WorkerState::Idle, WorkerState::Idle, false},
        {WorkerState::Abandoned, WorkerState::Abandoned, false}};
    for (const auto& [before, after, waited] : cases) {
        SCOPED_TRACE(WorkerStateName(before));
        Service().Worker().Set(before);
        const qint64 start = clock_.MonotonicMs();
        Service().StopWorker();
        EXPECT_EQ(WorkerNow(), after);
        EXPECT_EQ(clock_.MonotonicMs() - start >= 15000, waited);
    }
    Service().Worker().Set(WorkerState::Ended);
}

// An exit while a start sequence waits for an old worker: the exit's stop comes after that
// start, which gives up after its bound and starts no worker; no second worker ever runs.
TEST_F(TransferServiceTest, ExitDuringAStartLetsNoNewWorkerRun) {
    OneRow();
    WriteSettings(FtpBackup());
    CreateService();
    ScriptedStore& ftp = Store(StoreKind::Ftp);
    ftp.SetBehaviour([](ScriptedStore& s, const ScriptedStore::Call& call) {
        if (s.CallCount() == 1) return s.WaitUntilReleased(ScriptedStore::Failure(OutcomeKind::Stopped, kStopMarker));
        Q_UNUSED(call);
        return EntryResult::Done();
    });
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] { return ftp.Running(); }));
    SwitchOff();  // gives up after 15 s of the clock; the worker still runs
    // The start's 15 s of waiting take about 3 s of real time here, so the exit meets it. The
    // exit's own wait for the start is bounded too, on the same clock and begun later: its
    // polls take longer, so the start that has given up ends before the exit's bound.
    std::atomic<std::thread::id> exitThread{};
    clock_.SetSleepHook([&](qint64) {
        const bool exiting = std::this_thread::get_id() == exitThread.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(exiting ? 100 : 20));
    });
    Service().SetRunning(true);
    Service().UpdateService();  // this start waits for the old worker
    ASSERT_TRUE(WaitUntil([&] { return sink_.WaitTexts().size() == 3; }));

    std::atomic<bool> exited{false};
    std::thread exit([&] {
        exitThread = std::this_thread::get_id();
        Service().ExitSequence();
        exited = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(exited.load()) << "the exit waits for the start under way";
    exit.join();
    Service().WaitForBackgroundThreads();
    clock_.SetSleepHook({});
    EXPECT_FALSE(Service().Worker().Serving());
    EXPECT_EQ(sink_.WaitTexts().last(), QStringLiteral("正在退出系统，请稍候......"));
    ftp.Release();  // the old worker ends only now, after the exit
    ASSERT_TRUE(WaitUntil([&] { return WorkerNow() == WorkerState::Ended; }));

    EXPECT_TRUE(sink_.HasEntry(EntryKind::Error, kOldWorkerStillEndingText));
    EXPECT_EQ(sink_.EntriesOfKind(EntryKind::Start).size(), 1) << "no second worker started";
    EXPECT_EQ(ftp.CallCount(), 1);
}

// A sequence that holds its turn past the exit's bound (here a start whose every poll hangs):
// the exit waits 15 s of the clock for it, no longer, and says so; the window then ends the
// program without the worker.
TEST_F(TransferServiceTest, ExitGivesUpOnASequenceThatDoesNotEnd) {
    OneRow();
    WriteSettings(FtpBackup());
    CreateService();
    ScriptedStore& ftp = Store(StoreKind::Ftp);
    ftp.SetBehaviour([](ScriptedStore& s, const ScriptedStore::Call&) {
        return s.WaitUntilReleased(ScriptedStore::Failure(OutcomeKind::Stopped, kStopMarker));
    });
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] { return ftp.Running(); }));
    SwitchOff();
    // Every thread but this one that sleeps on the clock stays asleep until let go.
    const std::thread::id exitThread = std::this_thread::get_id();
    std::atomic<bool> holdOthers{true};
    clock_.SetSleepHook([&](qint64) {
        while (holdOthers && std::this_thread::get_id() != exitThread)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    Service().SetRunning(true);
    Service().UpdateService();
    ASSERT_TRUE(WaitUntil([&] { return sink_.WaitTexts().size() == 3; }));

    const qint64 exitStart = clock_.MonotonicMs();
    Service().ExitSequence();
    const qint64 waited = clock_.MonotonicMs() - exitStart;
    EXPECT_GE(waited, 15000);
    EXPECT_LT(waited, 16000);
    EXPECT_TRUE(Service().WorkerStillEnding());
    EXPECT_TRUE(ReadErrorLogText(ProgramFolder()).contains(QStringLiteral("启动服务15秒内未结束，退出不再等待")));

    holdOthers = false;
    ftp.Release();
    Service().WaitForBackgroundThreads();
    clock_.SetSleepHook({});
    EXPECT_EQ(sink_.EntriesOfKind(EntryKind::Start).size(), 1) << "the start that was left behind started nothing";
}

// A start that is not preceded by a stop ends the running worker before it starts the next.
TEST_F(TransferServiceTest, AStartWithoutAStopReplacesTheWorker) {
    OneRow();
    WriteSettings(FtpBackup());
    CreateService();
    SwitchOn();
    ASSERT_TRUE(WaitForEntryText(QStringLiteral("[ftp服务器]")));
    // The start's wait for the old worker polls the clock: give each poll a little real time.
    clock_.SetSleepHook([](qint64) { std::this_thread::sleep_for(std::chrono::milliseconds(3)); });
    Service().StartSequence();
    clock_.SetSleepHook({});
    ASSERT_TRUE(WaitUntil([&] { return sink_.EntriesOfKind(EntryKind::Start).size() == 2; }));
    SwitchOff();
    EXPECT_EQ(MostWorkersAtOnce(), 1);
    EXPECT_EQ(sink_.EntriesOfKind(EntryKind::Stop).size(), 2);
}

TEST_F(TransferServiceTest, DestroyingTheServiceStopsARunningWorker) {
    OneRow();
    WriteSettings(FtpBackup());
    CreateService();
    ScriptedStore& ftp = Store(StoreKind::Ftp);
    ftp.SetBehaviour([](ScriptedStore& s, const ScriptedStore::Call&) {
        return s.WaitUntilStopped(ScriptedStore::Failure(OutcomeKind::Stopped, kStopMarker));
    });
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] { return ftp.Running(); }));
    DestroyService();
    EXPECT_EQ(sink_.EntryTexts().last(), kStopped);
}

}  // namespace
