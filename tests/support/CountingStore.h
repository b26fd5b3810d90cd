#pragma once

// Passes every call on to a real store and notes the fake time of each run, so a test can
// tell how often a row was tried and whether a retry waited for the 60-second tick; tells
// whether a run is going on, so a hook can act in mid-upload; and calls the test's hook on the
// worker thread once a run is done, before the row's write-back.

#include <QList>
#include <atomic>
#include <functional>
#include <mutex>

#include "transfer/Clock.h"
#include "transfer/StoreDriver.h"
#include "transfer/StoreRun.h"

class CountingStore final : public StoreDriver {
public:
    CountingStore(StoreDriver& inner, Clock& clock) : inner_(inner), clock_(clock) {}

    void Run(StoreRun& run) override;
    void RequestDisconnect() override { inner_.RequestDisconnect(); }
    void EndIdleSession(qint64 nowMs) override { inner_.EndIdleSession(nowMs); }
    void EndSession() override { inner_.EndSession(); }

    QList<qint64> RunsAtMs() const;
    // Runs begun so far.
    int Runs() const { return static_cast<int>(RunsAtMs().size()); }
    bool Running() const { return running_; }
    void AfterRun(std::function<void()> hook);

private:
    StoreDriver& inner_;
    Clock& clock_;
    mutable std::mutex mutex_;
    QList<qint64> runsAtMs_;
    std::function<void()> afterRun_;
    std::atomic<bool> running_{false};
};
