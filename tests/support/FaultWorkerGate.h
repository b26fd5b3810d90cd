#pragma once

// Holds the worker in its next pause on the FakeClock once a condition is true (typically:
// the failure entry is listed), so a test can change the world (restart a server, lift a
// fault) before the next 60-second tick lets the worker try the row again.
//
//   FaultWorkerGate gate(clock_);
//   gate.HoldWhen([&] { return sink_.HasEntry(EntryKind::Failure, text); });
//   ... ASSERT_TRUE(gate.WaitHeld());  change things;  gate.Release();

#include <condition_variable>
#include <functional>
#include <mutex>

#include "support/FakeClock.h"

class FaultWorkerGate {
public:
    explicit FaultWorkerGate(FakeClock& clock) : clock_(clock) {}
    ~FaultWorkerGate();
    FaultWorkerGate(const FaultWorkerGate&) = delete;
    FaultWorkerGate& operator=(const FaultWorkerGate&) = delete;

    // Replaces any earlier condition and lets a worker held by it go on, in one step; the
    // gate holds once, the first time the new condition is true.
    void HoldWhen(std::function<bool()> condition);
    bool WaitHeld(int timeoutMs = 30000);
    void Release();

private:
    FakeClock& clock_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<bool()> condition_;
    int generation_ = 0;
    int heldGeneration_ = 0;
    int releasedGeneration_ = 0;
};
