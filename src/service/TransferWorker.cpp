#include "service/TransferWorker.h"

#include "config/SetupSettings.h"
#include "db/WorkQueue.h"
#include "service/BandwidthSchedule.h"
#include "service/CurrentRow.h"
#include "service/DriverSlots.h"
#include "service/GiveUpNotices.h"
#include "service/RetryClock.h"
#include "service/RowDispatcher.h"
#include "service/RowQueue.h"
#include "service/ServiceObserver.h"
#include "service/StatusModel.h"
#include "service/WorkerState.h"
#include "transfer/Clock.h"
#include "transfer/StatusTexts.h"

namespace {

constexpr int kPauseMs = 100;
constexpr int kWaitingMarkSeconds = 2;
constexpr int kBetweenPicksMarkSeconds = 9;

}  // namespace

TransferWorker::TransferWorker(WorkerContext context)
    : context_(std::move(context)),
      settled_(context_.setup.serviceStableSeconds),
      missing_(context_.setup.missingAfterMinutes) {
    context_.writeBacks = &writeBacks_;
    outage_.SetObserver(&context_.observer);
    if (context_.setup.parallelRows > 1 && context_.Backup()) {
        panel_ = std::make_unique<InFlightPanel>(context_.sink);
        flights_ = std::make_unique<RowsInFlight>(qMin(context_.setup.parallelRows, DriverSlots::kMaxLanes));
    }
}

TransferWorker::~TransferWorker() = default;

void TransferWorker::Run() {
    context_.RunLogged([this] { Begin(); });
    while (context_.state.Serving()) {
        // A failure of the window or the database outside the steps that report their own
        // errors must not end the worker: it is logged and the next pass goes on.
        context_.RunLogged([this] { Pass(); });
    }
    Finish();
}

void TransferWorker::Begin() {
    row_.rowId = -1;
    const qint64 now = NowSeconds();
    clockStartSecond_ = now;
    writeBacks_.StartClock(now);
    lastPickMs_ = context_.clock.MonotonicMs();
    markUpdateSecond_ = now;
    accountSetsReadSecond_ = now;  // the start sequence has just read them
    bandwidthReadSecond_ = now;    // and the bandwidth setting with the others
    context_.status.StatusEntry(EntryKind::Start, QStringLiteral("启动服务！"));
    activityMarks_.clear();
}

void TransferWorker::Pass() {
    ConcludeDoneRows();
    // A picked row is handled at once: the time since its pick counts towards the next one.
    if (context_.state.Get() != WorkerState::Picked) PauseBeforePick();
    ReadBandwidthAgain();
    if (context_.state.Get() == WorkerState::Picked) {
        PassProcess();
    } else {
        PassPick();
    }
    context_.ShowRunningStatus(activityMarks_);
    if (context_.state.Get() != WorkerState::Picked) context_.drivers.EndIdleSessions(context_.clock.MonotonicMs());
    writeBacks_.RetryDue(context_, NowSeconds());
    context_.notices.Poll();
    context_.observer.WorkerPass();
}

void TransferWorker::PassPick() {
    switch (context_.state.Get()) {
        case WorkerState::Ready:
            pickCheckMs_ = context_.clock.MonotonicMs();
            if (BandwidthPaused()) {
                // No new row while the timetable pauses; the status bar says until when.
                Tick(kBetweenPicksMarkSeconds, MarkKind::Between);
            } else if (LanesFull()) {
                // The pause before this pass waited for a lane to free.
                Tick(kBetweenPicksMarkSeconds, MarkKind::Between);
            } else if (pickCheckMs_ >= NextPickMs()) {
                Pick();
            } else {
                Tick(kBetweenPicksMarkSeconds, MarkKind::Between);
            }
            break;
        case WorkerState::Waiting:
            Pause();
            Tick(kWaitingMarkSeconds, MarkKind::Picking);
            break;
        default:  // a stop came: the loop ends after this pass
            break;
    }
}

void TransferWorker::PassProcess() {
    if (!row_.fileList.isEmpty()) {
        if (flights_)
            Launch();
        else
            RowDispatcher(context_, row_, outage_, localDisk_, missing_).Run();
        row_.rowId = -1;
    } else {
        context_.state.Move(WorkerState::Ready);
        context_.status.StatusEntry(EntryKind::Reminder, QStringLiteral("数据为空！"));
    }
}

void TransferWorker::Finish() {
    // The rows in flight have heard the stop: their stores end, and what they did is recorded
    // (a row cut off by the stop is left as it was, uncounted).
    if (flights_) context_.RunLogged([this] { ConcludeRows(flights_->TakeAll()); });
    // The stores' logins end with the service: a new start reads the settings again.
    context_.RunLogged([this] { context_.drivers.EndSessions(); });
    context_.shown.Clear();
    context_.status.StatusEntry(EntryKind::Stop, QStringLiteral("停止服务！"));
    context_.rows.Release();
    context_.state.Set(WorkerState::Ended);
}

// While waiting: the activity marks move on every interval, and every 60 s of the clock
// that started with the worker the worker is ready again, so a failed row is retried at
// the next tick of that clock rather than a full minute after its failure.
void TransferWorker::Tick(int intervalSeconds, MarkKind markKind) {
    const qint64 now = NowSeconds();
    if (now - markUpdateSecond_ >= intervalSeconds) {
        activityMarks_ = StatusTexts::NextMarks(markKind, activityMarks_);
        markUpdateSecond_ = now;
    }
    if (now - clockStartSecond_ >= RetryClock::kSeconds) {
        clockStartSecond_ = now;
        context_.state.Move(WorkerState::Ready);
    }
}

void TransferWorker::Pause() { context_.clock.SleepMs(kPauseMs); }

void TransferWorker::ReadBandwidthAgain() {
    const qint64 now = NowSeconds();
    if (!context_.bandwidth || now - bandwidthReadSecond_ < RetryClock::kSeconds) return;
    bandwidthReadSecond_ = now;
    context_.bandwidth->Reload(context_.programFolder, [this](const QString& code, const QString& message) {
        context_.WriteErrorLog(code, message);
    });
}

bool TransferWorker::BandwidthPaused() const { return context_.bandwidth && context_.bandwidth->Paused(); }

// The pick interval is a minimum distance between the starts of two picks, so a row that took
// longer than the interval is followed by the next pick at once, and a pause never runs past
// the moment the next pick is due.
void TransferWorker::PauseBeforePick() {
    // While the timetable pauses no pick comes, whenever it is due: the pass rests as always.
    if (context_.state.Get() != WorkerState::Ready || BandwidthPaused()) {
        Pause();
        return;
    }
    // Every lane busy: the next pick waits for a row to be done, however long ago the last was.
    if (LanesFull()) {
        flights_->WaitForDone(kPauseMs);
        return;
    }
    // Rows in flight and the last whole cycle found none to add: the rest waits for one of them
    // to be done rather than on the clock. In real time that is the same rest; on a clock that
    // moves only with the sleeps on it, the worker's passes no longer run it ahead of the rows'
    // own work.
    if (idleCycle_ && flights_ && !flights_->Empty()) {
        flights_->WaitForDone(kPauseMs);
        return;
    }
    const qint64 leftMs = NextPickMs() - context_.clock.MonotonicMs();
    if (leftMs > 0) context_.clock.SleepMs(int(qMin<qint64>(leftMs, kPauseMs)));
}

qint64 TransferWorker::NextPickMs() const { return lastPickMs_ + context_.setup.pickIntervalMs; }

qint64 TransferWorker::NowSeconds() { return context_.clock.MonotonicSeconds(); }

bool TransferWorker::LanesFull() const { return flights_ && flights_->Full(); }

void TransferWorker::Launch() {
    auto flight = std::make_unique<RowsInFlight::Flight>();
    flight->row = row_;
    const CurrentRow::Names names = context_.shown.Get();
    flight->accountSetName = names.accountSet;
    flight->customName = names.customName;
    flight->lane = flights_->FreeLane();
    flight->dispatcher =
        std::make_unique<RowDispatcher>(context_, flight->row, outage_, localDisk_, missing_,
                                        RowDispatcher::Lane{flight->lane, &panel_->SinkOf(flight->lane)});
    // A stop that came after the pick leaves the row as it is.
    if (!context_.state.Move(WorkerState::Ready)) return;
    flights_->Launch(std::move(flight));
    launchedInCycle_ = true;
    idleCycle_ = false;
}

void TransferWorker::ConcludeDoneRows() {
    if (flights_) ConcludeRows(flights_->TakeDone());
}

void TransferWorker::ConcludeRows(std::vector<std::unique_ptr<RowsInFlight::Flight>> flights) {
    for (const std::unique_ptr<RowsInFlight::Flight>& flight : flights)
        context_.RunLogged([&] { ConcludeRow(*flight); });
}

namespace {

// While a row in flight is concluded its entries, error records and write-back name its own
// account set and row; the pick's own are back afterwards.
class ServedRowScope {
public:
    ServedRowScope(const WorkerContext& context, const RowsInFlight::Flight& flight)
        : context_(context), names_(context.shown.Get()), accountSetId_(context.queue.CurrentAccountSet()) {
        context_.queue.SetCurrentAccountSet(flight.row.accountSetId);
        context_.shown.SetAccountSet(flight.accountSetName);
        context_.shown.SetRow(flight.row.fileName, flight.customName);
    }
    ~ServedRowScope() {
        context_.queue.SetCurrentAccountSet(accountSetId_);
        context_.shown.SetAccountSet(names_.accountSet);
        context_.shown.SetRow(names_.fileName, names_.customName);
    }
    ServedRowScope(const ServedRowScope&) = delete;
    ServedRowScope& operator=(const ServedRowScope&) = delete;

private:
    const WorkerContext& context_;
    const CurrentRow::Names names_;
    const qint32 accountSetId_;
};

}  // namespace

void TransferWorker::ConcludeRow(RowsInFlight::Flight& flight) {
    {
        const ServedRowScope scope(context_, flight);
        flight.dispatcher->Finish();
    }
    context_.ShowStatusPanels();
}
