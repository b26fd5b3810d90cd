#pragma once

#include <QtGlobal>
#include <optional>

#include "transfer/UiSink.h"

class Clock;

// Turns the byte counts of a transfer callback into the part counter, part gauge and speed
// label of the progress panel. Transfer callbacks fire far more often than a window can
// redraw, and every hand-over makes the transferring thread wait for the window thread, so
// the texts go to the window at most every kMinIntervalMs and always at the end of a part.
// Used by one store run on one thread.
//
//   StartFile(total) -> StartPart(i, n) -> Progress(count)... -> FinishPart(bytes) -> StartPart ...
class ProgressReporter {
public:
    static constexpr qint64 kMinIntervalMs = 50;

    ProgressReporter(UiSink& sink, Clock& clock);

    // A new file: its elapsed time starts now; no part bytes finished yet.
    void StartFile(qint64 totalBytes);
    // A new transfer within the same file's time (the file was hashed first, or a test file
    // goes up and comes back): no part bytes finished yet, the elapsed time runs on.
    void RestartBytes(qint64 totalBytes);
    // The size the store learned later (the announced length of a download).
    void SetTotal(qint64 totalBytes) { totalBytes_ = totalBytes; }
    void StartPart(int partIndex, int partCount);
    // Bytes of the current part's transfer so far, from the transfer callback.
    void Progress(qint64 partBytes);
    // The part is done: shows its final count at once and adds it to the finished bytes.
    void FinishPart(qint64 partBytes);

    // Shows or hides the part counter, gauge and speed label; hands over only on a change,
    // so it may be called from every callback. Assumes nobody else shows or hides them
    // during this reporter's run.
    void ShowDetail(bool visible);

    qint64 FinishedBytes() const { return finishedBytes_; }

private:
    // What the panel shows with this many bytes of the current part done.
    PartProgressView ViewAt(qint64 partBytes, qint64 now) const;
    void Hand(qint64 partBytes, qint64 now);

    UiSink& sink_;
    Clock& clock_;
    qint64 fileStartMs_ = 0;
    qint64 totalBytes_ = 0;
    qint64 finishedBytes_ = 0;
    int partIndex_ = 0;
    int partCount_ = 0;
    std::optional<qint64> lastHandMs_;
    std::optional<bool> detailVisible_;
};
