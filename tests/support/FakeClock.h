#pragma once

#include <functional>
#include <mutex>

#include "transfer/Clock.h"

// A clock for tests: time moves only when someone sleeps on it or advances it by hand, so
// rules measured in seconds run in no time. Any thread may use it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(qint64 startMs = 1'000'000) : nowMs_(startMs) {}

    qint64 MonotonicMs() override;
    // Advances the time by ms, then runs the sleep hook (outside the lock) and lets other
    // threads run, so a loop that sleeps on this clock does not starve them.
    void SleepMs(int ms) override;
    // The local time when the clock was made (or set), moved on with it.
    QDateTime WallTime() override;
    void SetWallTime(const QDateTime& wall);

    void AdvanceMs(qint64 ms);
    int SleepCalls() const;
    qint64 SleptMs() const;

    // Called after every sleep with the new time, on the sleeping thread.
    void SetSleepHook(std::function<void(qint64 nowMs)> hook);

private:
    mutable std::mutex mutex_;
    qint64 nowMs_;
    QDateTime wallAtSet_ = QDateTime::currentDateTime();
    qint64 msAtSet_ = nowMs_;
    int sleepCalls_ = 0;
    qint64 sleptMs_ = 0;
    std::function<void(qint64)> hook_;
};
