#pragma once

#include <QDate>
#include <QTime>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "notice/DailySummaryText.h"

class Clock;
class NoticeState;

// The summary of the day before, once a day at its time of day (the clock's local time), or
// later that day when the program was not running then: that one says "（补发）". The day it
// went out for is kept in the notices' state file, so a restart never sends it twice. Asked
// from the worker's passes; the figures are gathered on a thread of its own (a database may be
// slow to answer), never on the caller's.
class DailySummary {
public:
    // A summary sent more than this after its time is a late one.
    static constexpr qint64 kLateAfterSeconds = 5 * 60;

    // The figures of the day; `stop` is set when the program ends meanwhile.
    using Gather = std::function<SummaryFigures(const QDate& day, const std::atomic<bool>& stop)>;
    using Send = std::function<void(const SummaryFigures& figures, const QDate& day, bool late)>;

    DailySummary(QTime at, Clock& clock, NoticeState& state, Gather gather, Send send);
    // Asks a gathering still under way to stop, and waits for it.
    ~DailySummary();
    DailySummary(const DailySummary&) = delete;
    DailySummary& operator=(const DailySummary&) = delete;

    void Poll();
    // Until no gathering is under way, at most boundMs of real time; whether it got there.
    bool WaitIdle(int boundMs);

private:
    void Run(const QDate& today, bool late);
    void RememberOldest(SummaryFigures& figures, const QDate& today, const QDateTime& now);

    const QTime at_;
    Clock& clock_;
    NoticeState& state_;
    const Gather gather_;
    const Send send_;
    std::mutex mutex_;
    std::condition_variable idle_;
    QDate sentDay_;  // the day of the last summary sent
    bool busy_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
