#include "support/BudgetLedger.h"

#include <algorithm>

BudgetLedger::BudgetLedger(BandwidthBudget& budget, BandwidthBudget::Direction direction) {
    budget.SetGrantRecorder([this, direction](BandwidthBudget::Direction granted, qint64 atMs, qint64 bytes) {
        if (granted != direction) return;
        const std::lock_guard lock(mutex_);
        grants_.append({atMs, bytes});
    });
}

QList<BudgetLedger::Grant> BudgetLedger::Grants() const {
    const std::lock_guard lock(mutex_);
    QList<Grant> sorted = grants_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Grant& a, const Grant& b) { return a.atMs < b.atMs; });
    return sorted;
}

qint64 BudgetLedger::Total() const {
    qint64 total = 0;
    for (const Grant& grant : Grants()) total += grant.bytes;
    return total;
}

qint64 BudgetLedger::MostInAnyWindow(qint64 windowMs) const {
    const QList<Grant> grants = Grants();
    qint64 most = 0;
    qint64 sum = 0;
    qsizetype first = 0;
    for (qsizetype last = 0; last < grants.size(); ++last) {
        sum += grants[last].bytes;
        while (grants[last].atMs - grants[first].atMs > windowMs) sum -= grants[first++].bytes;
        most = std::max(most, sum);
    }
    return most;
}

qint64 BudgetLedger::SpanMs() const {
    const QList<Grant> grants = Grants();
    return grants.isEmpty() ? 0 : grants.last().atMs - grants.first().atMs;
}

BandwidthBudget::TimeSource TimeOf(Clock& clock) {
    return {[&clock] { return clock.MonotonicMs(); }, [&clock](int ms) { clock.SleepMs(ms); }};
}
