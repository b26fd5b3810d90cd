#include "notice/DailySummary.h"

#include "notice/NoticeState.h"
#include "transfer/Clock.h"

DailySummary::DailySummary(QTime at, Clock& clock, NoticeState& state, Gather gather, Send send)
    : at_(at),
      clock_(clock),
      state_(state),
      gather_(std::move(gather)),
      send_(std::move(send)),
      sentDay_(state.Get().summaryDay) {}

DailySummary::~DailySummary() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void DailySummary::Poll() {
    // The caller is the worker: while a summary is being handed over it looks again next pass.
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || busy_) return;
    const QDateTime now = clock_.WallTime();
    const QDate today = now.date();
    if (sentDay_.isValid() && sentDay_ >= today) return;
    if (now.time() < at_) return;
    if (thread_.joinable()) thread_.join();
    const bool late = QDateTime(today, at_).secsTo(now) > kLateAfterSeconds;
    busy_ = true;
    thread_ = std::thread([this, today, late] { Run(today, late); });
}

bool DailySummary::WaitIdle(int boundMs) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(boundMs), [this] { return !busy_; });
}

void DailySummary::Run(const QDate& today, bool late) {
    const QDate day = today.addDays(-1);
    SummaryFigures figures = gather_(day, stop_);
    std::lock_guard lock(mutex_);
    if (!stop_) {
        // Remembered before it goes: a restart after this sends it no second time.
        RememberOldest(figures, today, clock_.WallTime());
        sentDay_ = today;
        send_(figures, day, late);
    }
    busy_ = false;
    idle_.notify_all();
}

// The queue table keeps no date for a row that waits: the first summary that saw a row as the
// oldest pending one of its account set dates it.
void DailySummary::RememberOldest(SummaryFigures& figures, const QDate& today, const QDateTime& now) {
    state_.Update([&](NoticeStateData& data) {
        data.summaryDay = today;
        for (SummaryAccountSet& set : figures.accountSets) {
            if (!set.failure.isEmpty()) continue;
            if (!set.oldestPendingId) {
                data.oldest.remove(set.id);
                continue;
            }
            auto it = data.oldest.find(set.id);
            if (it == data.oldest.end() || it->rowId != *set.oldestPendingId)
                it = data.oldest.insert(set.id, {*set.oldestPendingId, now});
            set.oldestSince = it->since;
        }
    });
}
