/*
 * Blocks the thread that sleeps on the FakeClock inside its sleep hook, with generation counters
 * guarded by one mutex. Each HoldWhen() opens a new generation, the hook holds at most once in it,
 * and Release() ends it.
 */
#include "support/FaultWorkerGate.h"

#include <chrono>

FaultWorkerGate::~FaultWorkerGate() {
    Release();
    clock_.SetSleepHook({});
}

void FaultWorkerGate::HoldWhen(std::function<bool()> condition) {
    {
        std::lock_guard lock(mutex_);
        condition_ = std::move(condition);
        releasedGeneration_ = generation_;  // a worker held by the earlier condition goes on
        ++generation_;
    }
    changed_.notify_all();
    clock_.SetSleepHook([this](qint64) {
        std::unique_lock lock(mutex_);
        const int generation = generation_;
        // After the first HoldWhen(), generation is 1 and held and released are 0, so a true
        // condition holds; held becomes 1 and later pauses return here. The condition runs under
        // mutex_, so it must not call the gate.
        if (heldGeneration_ == generation || releasedGeneration_ >= generation || !condition_ || !condition_()) return;
        heldGeneration_ = generation;
        changed_.notify_all();
        changed_.wait(lock, [this, generation] { return releasedGeneration_ >= generation; });
    });
}

bool FaultWorkerGate::WaitHeld(int timeoutMs) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return heldGeneration_ == generation_; });
}

void FaultWorkerGate::Release() {
    {
        std::lock_guard lock(mutex_);
        releasedGeneration_ = generation_;
    }
    changed_.notify_all();
}
