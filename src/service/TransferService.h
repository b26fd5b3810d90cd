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
#include "db/PicFileQueue.h"
#include "logs/LogWriter.h"
#include "service/GiveUpNotices.h"
#include "service/StatusModel.h"
#include "transfer/StoreDriver.h"
#include "transfer/StoreRun.h"
#include "service/TransferState.h"

class Clock;
class ConnectionManager;
class DataModule;
class ProcessValues;
class UiSink;
struct SetupSettings;

// The transfer service: the service settings, the transfer state, the store drivers and
// the one background worker that visits the account sets and dispatches their pending
// rows to the stores. GUI-free; the main window owns it and implements the UiSink.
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
    void SetStoreDriver(StoreKind kind, StoreDriver* driver);
    StoreDriver* Driver(StoreKind kind) const;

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
    // Step 2 of the stop sequence alone: while the worker state is not 0 and a worker runs,
    // ask it to stop and wait until it has ended, at most 15 s on the clock.
    void StopWorker();
    // The exit's stop: after the running sequence (waited for at most 15 s on the clock: a
    // start still waiting for an old worker then is left behind), with the exit overlay;
    // afterwards no sequence runs and no worker starts.
    void ExitSequence();
    // Joins the start and stop threads started so far (not the worker).
    void WaitForBackgroundThreads();

    // Stop check: source 0 stop sequence (also asks every driver to cut its running
    // request), 1 Baidu progress, 2 FTP store, 3 DingTalk progress. Sets the abort flag to
    // whether a stop of the service was asked for, and returns it.
    bool StopCheck(int source);

    // A store run over the current row (or a verification) with this service's settings,
    // folders, sink, clock, stop query and error log.
    StoreRun NewStoreRun(int mode);
    // Runs the driver over NewStoreRun(mode) and returns its result; the new remote id,
    // when the store produced one, goes into the transfer state.
    StoreResult RunStoreDriver(StoreDriver& driver, int mode);

    // settings loader: config.ini into the service settings.
    void LoadSettings();

    ServiceSettings settings;
    TransferState state;

    StatusModel& Status() { return status_; }
    GiveUpNotices& Notices() { return notices_; }
    UiSink& Sink() { return sink_; }
    Clock& Time() { return clock_; }
    const LogWriter& Log() const { return log_; }
    ProcessValues& Values() { return values_; }
    const SetupSettings& Setup() const { return setup_; }
    ConnectionManager& Pool();
    // The account-set list read again while it is empty (worker thread).
    bool ReadAccountSetsAgain();
    // Error record with the current account set's id (a = 0, c = -1).
    void WriteErrorLog(const QString& locationCode, const QString& message) const;
    // Runs the work; an error escaping it becomes a "Srv_10002" record instead of ending the
    // thread it runs on.
    void RunLogged(const std::function<void()>& work) const;

    // A worker was asked to stop and has not ended yet.
    bool WorkerStillEnding() const { return state.stopRequest == 1; }

    // "已启动服务" or "已停止服务", as the switch last set it.
    QString ServiceStatusText() const;
    // Status bar panels 2 and 3: the current account set and the service status text.
    void ShowStatusPanels();

    // The row being handled, as the entries and the status bar show it.
    void SetCurrentAccountSet(qint32 id, const QString& name);
    void SetCurrentAccountSetName(const QString& name);
    void SetCurrentRow(const QString& fileName, const QString& customName, qint32 rowId);
    void ClearCurrentNames();  // file, custom and account-set name

    // RecordOutcome for the current row of the current account set, in the direction of
    // the settings; a backup success writes the new remote id. A row given up by it is
    // counted and told (Notices).
    void RecordRowOutcome(Outcome outcome);

private:
    struct SequenceThread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    EntryContext CurrentContext() const;
    std::array<bool, 3> DriversBuilt() const;
    void RunSequenceInTurn(bool start, bool automaticStart, quint64 ticket);
    void AnnounceMissingAccountSets();
    void ReapFinishedSequences();  // with threadsMutex_ held
    // Asks a worker still running to stop and waits for it, up to a bound; false when it
    // has not ended by then.
    bool EndOldWorker();
    void StartRefused();
    void LaunchWorker();
    void JoinWorker();

    ProcessValues& values_;
    DataModule& data_;
    const SetupSettings& setup_;
    UiSink& sink_;
    Clock& clock_;
    LogWriter log_;
    StatusModel status_;
    GiveUpNotices notices_;
    std::array<std::atomic<StoreDriver*>, 3> drivers_{};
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
