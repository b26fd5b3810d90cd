#include "support/CountingStore.h"

void CountingStore::Run(StoreRun& run) {
    std::function<void()> afterRun;
    {
        std::lock_guard lock(mutex_);
        runsAtMs_.append(clock_.MonotonicMs());
        afterRun = afterRun_;
    }
    running_ = true;
    inner_.Run(run);
    running_ = false;
    if (afterRun) afterRun();
}

QList<qint64> CountingStore::RunsAtMs() const {
    std::lock_guard lock(mutex_);
    return runsAtMs_;
}

void CountingStore::AfterRun(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    afterRun_ = std::move(hook);
}
