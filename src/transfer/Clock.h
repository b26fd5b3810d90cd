#pragma once

#include <QDateTime>
#include <QtGlobal>

// Monotonic time, the local wall time and pauses, injected so that the 2 s, 9 s, 15 s and
// 60 s rules of the service and the age of a stored token can be tested without waiting for
// them.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds of a clock that never goes back; the starting point is arbitrary.
    virtual qint64 MonotonicMs() = 0;
    virtual void SleepMs(int ms) = 0;
    // The local date and time, for what is dated (a token's age and the date it is stored
    // with); it may jump when the machine's clock is set.
    virtual QDateTime WallTime() = 0;

    qint64 MonotonicSeconds() { return MonotonicMs() / 1000; }
};

// The machine's steady clock and a real sleep of the calling thread.
class SystemClock final : public Clock {
public:
    qint64 MonotonicMs() override;
    void SleepMs(int ms) override;
    QDateTime WallTime() override { return QDateTime::currentDateTime(); }
};
