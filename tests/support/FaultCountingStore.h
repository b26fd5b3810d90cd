#pragma once

// Passes every run on to a real store and notes the fake time of each, so a test can tell
// how often a row was tried and whether a retry waited for the 60-second tick.

#include <QList>
#include <mutex>

#include "transfer/Clock.h"
#include "transfer/StoreDriver.h"
#include "transfer/StoreRun.h"

class FaultCountingStore final : public StoreDriver {
public:
    FaultCountingStore(StoreDriver& inner, Clock& clock) : inner_(inner), clock_(clock) {}
    void Run(StoreRun& run) override {
        {
            std::lock_guard lock(mutex_);
            runsAtMs_.append(clock_.MonotonicMs());
        }
        inner_.Run(run);
    }
    void RequestDisconnect() override { inner_.RequestDisconnect(); }
    void EndIdleSession(qint64 nowMs) override { inner_.EndIdleSession(nowMs); }
    void EndSession() override { inner_.EndSession(); }
    QList<qint64> RunsAtMs() const {
        std::lock_guard lock(mutex_);
        return runsAtMs_;
    }
    int Runs() const { return static_cast<int>(RunsAtMs().size()); }

private:
    StoreDriver& inner_;
    Clock& clock_;
    mutable std::mutex mutex_;
    QList<qint64> runsAtMs_;
};
