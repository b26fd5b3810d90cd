#include "base/ProcessValues.h"
#include "config/ConfigFileCheck.h"
#include "config/SecretMove.h"
#include "config/SettingsFile.h"
#include "db/DataModule.h"
#include "logs/LocationCodes.h"
#include "service/StartCheck.h"
#include "service/TransferService.h"
#include "transfer/Clock.h"
#include "transfer/StatusTexts.h"
#include "transfer/UiSink.h"

namespace {

constexpr qint64 kStopWaitMs = 15000;
constexpr int kStopPollMs = 100;
// A start waits this long for a worker that a stop gave up on; a worker held up for longer
// (a database call, a store that does not let go) is reported rather than waited for.
constexpr qint64 kOldWorkerWaitMs = 15000;

}  // namespace

void TransferService::AnnounceMissingAccountSets() {
    if (values_.accountSets.size() == 0) status_.StatusEntry(EntryKind::Reminder, QStringLiteral("请配置数据库"));
}

void TransferService::StartSequence(bool automaticStart) {
    std::lock_guard sequence(sequenceMutex_);
    sink_.ProgressPanel(ProgressOp::End, 0);
    sink_.ShowWait(QStringLiteral("正在启动服务，请稍候......"));
    // A worker that outlived the 15 s of the last stop still reads the account sets and the
    // settings: it has to end before they are loaded again and before a new one starts.
    if (!EndOldWorker()) {
        StartRefused();
        return;
    }
    data_.LoadProfile();
    LoadSettings();
    const QString retype = RetypeText(TypedSettings(UnreadableSecrets()));
    if (!retype.isEmpty()) status_.StatusEntry(EntryKind::Reminder, retype);
    std::shared_ptr<ServiceSettings> settings = Snapshot();
    const StartCheckResult check = CheckStart(*settings, drivers_.Built());
    for (const QString& missing : check.missingDrivers) WriteErrorLog(LocationCode::kServiceStart, missing);
    if (check.usable) {
        LaunchWorker(std::move(settings));
    } else {
        workerState_.Set(WorkerState::Idle);
        status_.StatusEntry(EntryKind::Reminder, QStringLiteral("请配置图文"));
        const QString fileProblem = ConfigFileProblem(values_.programFolder);
        if (!fileProblem.isEmpty()) status_.StatusEntry(EntryKind::Reminder, fileProblem);
        for (const QString& reminder : check.reminders) status_.StatusEntry(EntryKind::Reminder, reminder);
    }
    ShowStatusPanels();
    sink_.HideWait();
    if (!check.usable && automaticStart) notices_.AutomaticStartFailed();
}

bool TransferService::EndOldWorker() {
    bool running = false;
    {
        std::lock_guard lock(threadsMutex_);
        running = worker_.joinable();
    }
    if (!running) return true;
    // Normally it was asked to stop already; a start without a stop before it asks now
    // rather than waiting for a worker that would never end.
    if (AtomicWorkerState::IsCycle(workerState_.AskStop())) StopCheck(0);
    if (!WaitForWorkerEnd(kOldWorkerWaitMs)) return false;
    JoinWorker();  // it has ended its work: only its thread is left to finish
    return true;
}

// The switch goes back to off, so the user can start again once the old worker has ended.
void TransferService::StartRefused() {
    status_.StatusEntry(EntryKind::Error, kOldWorkerStillEndingText);
    running_ = false;
    serviceStarted_ = false;
    sink_.SetServiceSwitch(ServiceStatusText(), 1);
    ShowStatusPanels();
    sink_.HideWait();
}

void TransferService::StopSequence() {
    std::lock_guard sequence(sequenceMutex_);
    sink_.ProgressPanel(ProgressOp::End, 0);
    sink_.ShowWait(QStringLiteral("正在停止服务，请稍候......"));
    StopWorker();
    workerState_.Abandon();
    ShowStatusPanels();
    sink_.HideWait();
}

// The exit's stop takes its turn after the sequence that is running: a start under way ends
// before the stop looks for its worker. Sequences still queued are dropped and no worker
// starts any more. A start that is still waiting for an old worker after 15 s of the clock is
// not waited for any longer: the exit goes on to its end (the program then ends without the
// worker, as after a stop that timed out).
void TransferService::ExitSequence() {
    {
        std::lock_guard lock(threadsMutex_);
        closing_ = true;
    }
    turnChanged_.notify_all();
    std::unique_lock sequence(sequenceMutex_, std::defer_lock);
    const qint64 start = clock_.MonotonicMs();
    while (!sequence.try_lock()) {
        if (clock_.MonotonicMs() - start >= kStopWaitMs) {
            WriteErrorLog(LocationCode::kServiceWorker, QStringLiteral("启动服务15秒内未结束，退出不再等待"));
            return;
        }
        clock_.SleepMs(kStopPollMs);
    }
    sink_.ShowWait(QStringLiteral("正在退出系统，请稍候......"));
    StopWorker();
    workerState_.Abandon();
    sink_.HideWait();
}

void TransferService::StopWorker() {
    // Only a worker in its cycle is asked to stop, and one already asked is waited for again;
    // no worker, an ended one or a verification is left as it is.
    const WorkerState found = workerState_.AskStop();
    if (!AtomicWorkerState::IsCycle(found) && found != WorkerState::StopAsked) return;
    StopCheck(0);
    WaitForWorkerEnd(kStopWaitMs);
}

bool TransferService::WaitForWorkerEnd(qint64 boundMs) {
    const qint64 start = clock_.MonotonicMs();
    while (workerState_.Get() != WorkerState::Ended && clock_.MonotonicMs() - start < boundMs)
        clock_.SleepMs(kStopPollMs);
    return workerState_.Get() == WorkerState::Ended;
}
