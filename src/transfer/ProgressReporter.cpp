/*
 * Adds the finished parts of a file to the count of the part in progress and hands the sum to the
 * sink, dropping calls that come too soon after the last one.
 */
#include "transfer/ProgressReporter.h"

#include "transfer/Clock.h"
#include "transfer/StatusTexts.h"

ProgressReporter::ProgressReporter(UiSink& sink, Clock& clock) : sink_(sink), clock_(clock) {}

void ProgressReporter::StartFile(qint64 totalBytes) {
    fileStartMs_ = clock_.MonotonicMs();
    RestartBytes(totalBytes);
}

// Clearing lastHandMs_ lets the first Progress call of the new transfer through without waiting
// for the interval.
void ProgressReporter::RestartBytes(qint64 totalBytes) {
    totalBytes_ = totalBytes;
    finishedBytes_ = 0;
    partIndex_ = 0;
    partCount_ = 0;
    lastHandMs_.reset();
}

void ProgressReporter::StartPart(int partIndex, int partCount) {
    partIndex_ = partIndex;
    partCount_ = partCount;
}

void ProgressReporter::Progress(qint64 partBytes) {
    const qint64 now = clock_.MonotonicMs();
    // After a hand-over at 1000 ms, a call at 1049 is dropped and one at 1050 is shown.
    if (lastHandMs_ && now - *lastHandMs_ < kMinIntervalMs) return;
    Hand(partBytes, now);
}

void ProgressReporter::FinishPart(qint64 partBytes) {
    // Shown before the sum grows, since ViewAt adds partBytes itself: with 4 finished and a part
    // of 2 it shows 6, where the other order would show 8.
    Hand(partBytes, clock_.MonotonicMs());
    finishedBytes_ += partBytes;
}

void ProgressReporter::ShowDetail(bool visible) {
    // detailVisible_ starts without a value, so the first call is handed over even when it hides.
    if (detailVisible_ == visible) return;
    sink_.ProgressPanel(visible ? ProgressOp::ShowDetail : ProgressOp::HideDetail, 0);
    detailVisible_ = visible;
}

PartProgressView ProgressReporter::ViewAt(qint64 partBytes, qint64 now) const {
    const qint64 done = finishedBytes_ + partBytes;
    PartProgressView view;
    view.counter = StatusTexts::PartCounterText(partIndex_, partCount_);
    view.position = done;
    view.maximum = totalBytes_;
    view.speed = StatusTexts::SpeedLabelText(now - fileStartMs_, done, totalBytes_);
    return view;
}

void ProgressReporter::Hand(qint64 partBytes, qint64 now) {
    lastHandMs_ = now;
    sink_.ShowPartProgress(ViewAt(partBytes, now));
}
