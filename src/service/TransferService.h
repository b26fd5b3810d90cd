#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "config/ServiceSettings.h"
#include "config/SettingName.h"
#include "db/OdbcWorkQueue.h"
#include "logs/LogWriter.h"
#include "service/BandwidthSchedule.h"
#include "service/CurrentRow.h"
#include "service/DriverSlots.h"
#include "service/GiveUpNotices.h"
#include "service/RowQueue.h"
#include "service/ServiceObserver.h"
#include "service/StatusModel.h"
#include "service/WorkerState.h"
#include "transfer/StoreDriver.h"

class Clock;
class DataModule;
class ProcessValues;
class UiSink;
struct SetupSettings;

// The transfer service: the service settings, the store drivers, the worker's state and the
// one background worker that visits the account sets and dispatches their pending rows to
// the stores. It hands the worker a context of its own (WorkerContext) with a snapshot of
// the settings and the queue of the account sets' databases (OdbcWorkQueue). GUI-free; the
// main window owns it and implements the UiSink.
//
// Threads: the start and stop sequences run one at a time, in the order the switch was
// pressed; a start waits for a worker that has not ended yet (at most 15 s of the clock;
// then it says so, starts nothing and puts the switch back to off), so there is never more
// than one worker. Sequences and the worker hand their UI work to the window and wait for it,
// so the window thread must never wait for them (WaitForBackgroundThreads, destruction)
// while it is still expected to run that work.
// What a start says when the worker of an earlier run has not ended within its bound.
inline const QString kOldWorkerStillEndingText =
    QStringLiteral("上次的服务仍在结束中（数据库或存储未响应），本次未启动服务，请稍后再启动！");

class TransferService {
public:
    TransferService(ProcessValues& values, DataModule& data, const SetupSettings& setup, UiSink& sink, Clock& clock);
    // Stops the worker and waits for every thread the service started. The store drivers
    // must outlive the service (or be taken out of their slots first).
    ~TransferService();
    TransferService(const TransferService&) = delete;
    TransferService& operator=(const TransferService&) = delete;

    // A driver for each store that is built; a store without one is never called, and
    // while its flag is set the service does not start.
    // Lane 0 is the store's own driver; a further lane's serves one of the rows in flight at once.
    void SetStoreDriver(StoreKind kind, StoreDriver* driver, int lane = 0);

    // Service switch (window thread): the running flag and UpdateService, which sets the
    // switch and the service status text and runs the start or stop sequence on a new
    // background thread.
    void SetRunning(bool running);
    bool Running() const { return running_.load(); }
    // automaticStart: the program switches the service on by itself (its window's first
    // showing, at autostart often with nobody looking); a start check that fails then is
    // also told by a tray notice.
    void UpdateService(bool automaticStart = false);

    // The sequences, also callable directly on a background thread.
    void StartSequence(bool automaticStart = false);
    void StopSequence();  // also used before the program exits
    // Step 2 of the stop sequence alone: a worker in its cycle is asked to stop, and one
    // asked is waited for until it has ended, at most 15 s on the clock.
    void StopWorker();
    // The exit's stop: after the running sequence (waited for at most 15 s on the clock: a
    // start still waiting for an old worker then is left behind), with the exit overlay;
    // afterwards no sequence runs and no worker starts.
    void ExitSequence();
    // Joins the start and stop threads started so far (not the worker).
    void WaitForBackgroundThreads();

    // Stop check: source 0 stop sequence (also asks every driver to cut its running
    // request), 1 Baidu progress, 2 FTP store, 3 DingTalk progress. Returns whether a stop
    // of the service was asked for (or the worker has already ended).
    bool StopCheck(int source);

    // config.ini into a new snapshot of the service settings; a worker that runs keeps the
    // snapshot it started with.
    void LoadSettings();
    // The secrets of the last load that did not open here (empty in the settings): to be typed
    // again; the service's status names them.
    SettingNames UnreadableSecrets() const;
    // The snapshot as last loaded: the one a worker started since then works with, with
    // what its stores have learned.
    ServiceSettings& Settings();

    // The worker's state (WorkerState.h).
    AtomicWorkerState& Worker() { return workerState_; }
    // A worker was asked to stop and has not ended yet.
    bool WorkerStillEnding() const { return workerState_.StillEnding(); }

    StatusModel& Status() { return status_; }
    // The bandwidth timetable in force; it sets the budget once one is given.
    BandwidthSchedule& Bandwidth() { return bandwidth_; }
    // The budget every store run of the service draws from (null: no limit). Set before the
    // first start; it must outlive the service.
    void SetBandwidthBudget(BandwidthBudget* budget);
    BandwidthBudget* BandwidthBudgetInUse() const { return budget_; }
    GiveUpNotices& Notices() { return notices_; }
    // Who hears of rows given up and of the stores' runs beyond the window; null: nobody.
    // The observer must outlive the worker.
    void SetObserver(ServiceObserver* observer) { observer_.Set(observer); }
    const SetupSettings& Setup() const { return setup_; }
    // The names of the row being handled, as the entries show them.
    CurrentRow::Names ShownRow() const { return shown_.Get(); }

private:
    struct SequenceThread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    EntryContext CurrentContext() const;
    std::shared_ptr<ServiceSettings> Snapshot() const;
    // Error record with the current account set's id (a = 0, c = -1).
    void WriteErrorLog(const QString& locationCode, const QString& message) const;
    // Runs the work; an error escaping it becomes a "Srv_10002" record instead of ending the
    // thread it runs on.
    void RunLogged(const std::function<void()>& work) const;
    QString ServiceStatusText() const;
    void ShowStatusPanels();
    void RunSequenceInTurn(bool start, bool automaticStart, quint64 ticket);
    void AnnounceMissingAccountSets();
    void ReapFinishedSequences();  // with threadsMutex_ held
    // Asks a worker still running to stop and waits for it, up to a bound; false when it
    // has not ended by then.
    bool EndOldWorker();
    // Polls the worker's state until the worker has ended or the bound has passed on the
    // clock; whether it has ended.
    bool WaitForWorkerEnd(qint64 boundMs);
    void StartRefused();
    void LaunchWorker(std::shared_ptr<ServiceSettings> settings);
    void JoinWorker();

    ProcessValues& values_;
    DataModule& data_;
    const SetupSettings& setup_;
    UiSink& sink_;
    Clock& clock_;
    LogWriter log_;
    RowQueue queue_;
    OdbcWorkQueue rows_;
    CurrentRow shown_;
    StatusModel status_;
    GiveUpNotices notices_;
    ObserverSlot observer_;
    DriverSlots drivers_;
    AtomicWorkerState workerState_;
    BandwidthSchedule bandwidth_;
    BandwidthBudget* budget_ = nullptr;
    mutable std::mutex settingsMutex_;
    std::shared_ptr<ServiceSettings> settings_;
    SettingNames unreadableSecrets_;
    std::atomic<bool> running_{false};
    std::atomic<bool> serviceStarted_{false};  // the service status text

    std::mutex sequenceMutex_;  // one start or stop sequence at a time
    std::mutex threadsMutex_;
    std::condition_variable turnChanged_;
    quint64 nextTicket_ = 0;
    quint64 servingTicket_ = 0;
    bool closing_ = false;
    std::thread worker_;
    std::vector<SequenceThread> sequences_;
};
