/*
 * Simulates time with a single counter under one mutex. Monotonic and wall time both derive from
 * it, so sleeping or advancing moves them together.
 */
#include "support/FakeClock.h"

#include <thread>

qint64 FakeClock::MonotonicMs() {
    std::lock_guard lock(mutex_);
    return nowMs_;
}

void FakeClock::SleepMs(int ms) {
    std::function<void(qint64)> hook;
    qint64 now = 0;
    {
        std::lock_guard lock(mutex_);
        // A sleep of zero or less moves no time but still counts as a call and runs the hook.
        if (ms > 0) {
            nowMs_ += ms;
            sleptMs_ += ms;
        }
        ++sleepCalls_;
        now = nowMs_;
        hook = hook_;
    }
    // The mutex is not recursive; calling the copied hook after unlocking lets it use this clock
    // without deadlock.
    if (hook) hook(now);
    std::this_thread::yield();
}

void FakeClock::AdvanceMs(qint64 ms) {
    std::lock_guard lock(mutex_);
    nowMs_ += ms;
}

int FakeClock::SleepCalls() const {
    std::lock_guard lock(mutex_);
    return sleepCalls_;
}

qint64 FakeClock::SleptMs() const {
    std::lock_guard lock(mutex_);
    return sleptMs_;
}

void FakeClock::SetSleepHook(std::function<void(qint64)> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

QDateTime FakeClock::WallTime() {
    std::lock_guard lock(mutex_);
    return wallAtSet_.addMSecs(nowMs_ - msAtSet_);
}

void FakeClock::SetWallTime(const QDateTime& wall) {
    std::lock_guard lock(mutex_);
    wallAtSet_ = wall;
    msAtSet_ = nowMs_;
}
