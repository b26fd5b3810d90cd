#include "service/TransferWorker.h"

#include "base/ProcessValues.h"
#include "config/SetupSettings.h"
#include "transfer/Clock.h"
#include "service/RowDispatcher.h"
#include "transfer/StatusTexts.h"
#include "service/TransferService.h"

namespace {

constexpr int kPauseMs = 100;
constexpr qint64 kRetryClockSeconds = 60;
constexpr int kWaitingMarkSeconds = 2;
constexpr int kBetweenPicksMarkSeconds = 9;

}  // namespace

TransferWorker::TransferWorker(TransferService& service)
    : service_(service),
      state_(service.state),
      values_(service.Values()),
      settled_(service.Setup().serviceStableSeconds) {}

TransferWorker::~TransferWorker() = default;

void TransferWorker::Run() {
    service_.RunLogged([this] { Begin(); });
    while (state_.stopRequest == 0) {
        // A failure of the window or the database outside the steps that report their own
        // errors must not end the worker: it is logged and the next pass goes on.
        service_.RunLogged([this] { Pass(); });
    }
    Finish();
}

void TransferWorker::Begin() {
    state_.currentRowId = -1;
    state_.workerStep = 0;
    const qint64 now = NowSeconds();
    state_.clockStartSecond = now;
    state_.lastPickMs = service_.Time().MonotonicMs();
    state_.markUpdateSecond = now;
    state_.accountSetsReadSecond = now;  // the start sequence has just read them
    service_.Status().StatusEntry(EntryKind::kStart, QStringLiteral("启动服务！"));
    state_.activityMarks.clear();
}

void TransferWorker::Pass() {
    Pause();
    if (state_.workerStep == 0) {
        PassPick();
    } else if (state_.workerStep == 1) {
        PassProcess();
    }
    service_.Status().ShowRunningStatus(service_.ServiceStatusText(), state_.activityMarks);
    service_.Notices().Poll();
}

void TransferWorker::PassPick() {
    switch (values_.workerState.load()) {
        case 0:
            Pause();
            Tick(kWaitingMarkSeconds, MarkKind::kNotReady);
            break;
        case 1:
            Pause();
            state_.pickCheckMs = service_.Time().MonotonicMs();
            if (state_.pickCheckMs - state_.lastPickMs >= service_.Setup().pickIntervalMs) {
                Pick();
            } else {
                Pause();
                Tick(kBetweenPicksMarkSeconds, MarkKind::kBetween);
            }
            break;
        case 2:
        case 3:
            Pause();
            Tick(kWaitingMarkSeconds, MarkKind::kPicking);
            break;
        default:
            break;
    }
}

void TransferWorker::PassProcess() {
    Pause();
    if (values_.workerState == 2 && !state_.fileList.isEmpty()) {
        RowDispatcher(service_).Run();
        state_.currentRowId = -1;
    } else {
        values_.workerState = 1;
        service_.Status().StatusEntry(EntryKind::kReminder, QStringLiteral("数据为空！"));
    }
    state_.workerStep = 0;
}

void TransferWorker::Finish() {
    service_.ClearCurrentNames();
    service_.Status().StatusEntry(EntryKind::kStop, QStringLiteral("停止服务！"));
    connection_.reset();
    state_.stopRequest = 2;
}

// While waiting: the activity marks move on every interval, and every 60 s of the clock
// that started with the worker the worker is ready again, so a failed row is retried at
// the next tick of that clock rather than a full minute after its failure.
void TransferWorker::Tick(int intervalSeconds, int markKind) {
    const qint64 now = NowSeconds();
    if (now - state_.markUpdateSecond >= intervalSeconds) {
        state_.activityMarks = StatusTexts::NextMarks(markKind, state_.activityMarks);
        state_.markUpdateSecond = now;
    }
    if (now - state_.clockStartSecond >= kRetryClockSeconds) {
        state_.clockStartSecond = now;
        values_.workerState = 1;
        if (markKind == MarkKind::kNotReady) {
            service_.Status().StatusEntry(EntryKind::kError, QStringLiteral("自动重启服务！"));
        }
    }
}

void TransferWorker::Pause() { service_.Time().SleepMs(kPauseMs); }

qint64 TransferWorker::NowSeconds() { return service_.Time().MonotonicSeconds(); }
