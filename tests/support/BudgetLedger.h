#pragma once

// The accounting of a BandwidthBudget in tests: every grant with the budget's time, and the
// most any window of a given length was granted, to hold against the limit.
//
//   BudgetLedger ledger(budget);
//   ... transfers ...
//   EXPECT_LE(ledger.MostInAnyWindow(1000), rate + BandwidthBudget::BurstOf(rate));

#include <QList>
#include <mutex>

#include "base/BandwidthBudget.h"
#include "transfer/Clock.h"

class BudgetLedger {
public:
    struct Grant {
        qint64 atMs;
        qint64 bytes;
    };

    explicit BudgetLedger(BandwidthBudget& budget,
                          BandwidthBudget::Direction direction = BandwidthBudget::Direction::Up);

    QList<Grant> Grants() const;
    qint64 Total() const;
    // The largest sum of grants whose times lie within windowMs of each other.
    qint64 MostInAnyWindow(qint64 windowMs) const;
    // From the first grant to the last, in the budget's time.
    qint64 SpanMs() const;

private:
    mutable std::mutex mutex_;
    QList<Grant> grants_;
};

// A budget on the test's clock: its sleeps move the clock, so limits hold in no time.
BandwidthBudget::TimeSource TimeOf(Clock& clock);
