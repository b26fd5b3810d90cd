/*
 * Runs BandwidthBudget on a fake clock, where waiting moves the time forward, so long limited
 * transfers finish quickly and can be measured exactly. Draws go through Take or TakeAll, and a
 * BudgetLedger attached before them records the grants with their times. Limits are given as up
 * rate, down rate and pause, where a rate of zero means no limit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/BandwidthBudget.h"
#include "support/BudgetLedger.h"
#include "support/FakeClock.h"

namespace {

using Direction = BandwidthBudget::Direction;
constexpr qint64 kKiB = 1024;

// Draws the way a curl read callback does: up to 64 KiB at a time, until total is granted.
void Draw(BandwidthBudget& budget, qint64 total, Direction direction = Direction::Up) {
    // Take may grant less than was asked, so the loop goes on with the rest. No stop callback is
    // passed, so a grant of zero is a failure; the assertion then leaves the loop, which would
    // otherwise never end.
    while (total > 0) {
        const qint64 grant = budget.Take(direction, std::min<qint64>(total, 64 * kKiB), {});
        ASSERT_GT(grant, 0);
        total -= grant;
    }
}

TEST(BandwidthBudgetTest, ThreadsTogetherStayWithinTheLimitOverEveryWindow) {
    for (const int threads : {1, 2, 4, 8}) {
        SCOPED_TRACE(threads);
        FakeClock clock(0);
        BandwidthBudget budget(TimeOf(clock));
        const qint64 rate = 512 * kKiB;
        budget.SetLimits({rate, 0, false});
        BudgetLedger ledger(budget);
        std::vector<std::thread> running;
        for (int i = 0; i < threads; ++i) running.emplace_back([&] { Draw(budget, 2 * 1024 * kKiB); });
        for (std::thread& thread : running) thread.join();

        const qint64 total = 2 * 1024 * kKiB * threads;
        EXPECT_EQ(ledger.Total(), total);
        EXPECT_EQ(budget.Granted(Direction::Up), total);
        const qint64 burst = BandwidthBudget::BurstOf(rate);
        // A window may hold what the rate allows for its length plus one burst, however many
        // threads draw. A separate allowance for each thread would break this from two threads on.
        for (const qint64 window : {100, 1000, 3000})
            EXPECT_LE(ledger.MostInAnyWindow(window), rate * window / 1000 + burst);
        // Nothing is lost either: the sum reaches the limit.
        EXPECT_GE(ledger.SpanMs(), (total - burst) * 1000 / rate);
        // Ten percent over the ideal time is tolerated: one thread's 2 MiB at 512 KiB/s take 4000
        // ms, so up to 4400 ms pass.
        EXPECT_LE(ledger.SpanMs(), total * 1000 / rate * 11 / 10);
    }
}

TEST(BandwidthBudgetTest, WithoutALimitEverythingGoesAtOnceAndTheOtherDirectionIsFree) {
    FakeClock clock(0);
    BandwidthBudget budget(TimeOf(clock));
    // A budget without limits set grants the whole amount in one call.
    EXPECT_EQ(budget.Take(Direction::Up, 10 * 1024 * kKiB, {}), 10 * 1024 * kKiB);
    budget.SetLimits({64 * kKiB, 0, false});
    EXPECT_EQ(budget.Take(Direction::Down, 10 * 1024 * kKiB, {}), 10 * 1024 * kKiB);
    EXPECT_EQ(clock.SleptMs(), 0);
    budget.SetLimits({0, 64 * kKiB, false});
    EXPECT_EQ(budget.Take(Direction::Up, 10 * 1024 * kKiB, {}), 10 * 1024 * kKiB);
    EXPECT_TRUE(budget.TakeAll(Direction::Down, 640 * kKiB, {}));
    EXPECT_GE(clock.MonotonicMs(), 9000);  // 640 KiB at 64 KiB/s, less the first burst
}

TEST(BandwidthBudgetTest, AChangedLimitHoldsFromItsChangeOn) {
    FakeClock clock(0);
    BandwidthBudget budget(TimeOf(clock));
    budget.SetLimits({100 * kKiB, 0, false});
    BudgetLedger ledger(budget);
    Draw(budget, 1000 * kKiB);
    const qint64 changedAt = clock.MonotonicMs();
    // At the new rate 4000 KiB take 10 s again; under the old one they would take 40 s. The
    // tolerance of 500 ms leaves room for the burst.
    budget.SetLimits({400 * kKiB, 0, false});
    Draw(budget, 4000 * kKiB);
    const qint64 after = clock.MonotonicMs() - changedAt;
    EXPECT_NEAR(double(changedAt), 10'000.0, 500.0);
    EXPECT_NEAR(double(after), 10'000.0, 500.0);
}

TEST(BandwidthBudgetTest, APauseHoldsEveryDrawAndStillHearsTheStop) {
    FakeClock clock(0);
    BandwidthBudget budget(TimeOf(clock));
    // Both rates are zero, so only the pause holds the draw back: it wins over "no limit".
    budget.SetLimits({0, 0, true});
    int asked = 0;
    qint64 lastAskMs = 0;
    qint64 longestGapMs = 0;
    const qint64 granted = budget.Take(Direction::Up, 4096, [&] {
        longestGapMs = std::max(longestGapMs, clock.MonotonicMs() - lastAskMs);
        lastAskMs = clock.MonotonicMs();
        // The stop comes at the fiftieth question, which proves that the waiting draw keeps
        // asking. The gaps between questions bound how long a stop can go unheard.
        return ++asked == 50;
    });
    EXPECT_EQ(granted, 0);
    EXPECT_EQ(asked, 50);
    EXPECT_LE(longestGapMs, BandwidthBudget::kLongestWaitMs);
    EXPECT_FALSE(budget.TakeAll(Direction::Down, 4096, [] { return true; }));
    EXPECT_EQ(budget.Granted(Direction::Up) + budget.Granted(Direction::Down), 0);
}

// The timetable's source ends the pause by itself while a draw waits in it.
TEST(BandwidthBudgetTest, TheSourceIsAskedWhileADrawWaitsSoAPauseEndsByItself) {
    FakeClock clock(0);
    BandwidthBudget budget(TimeOf(clock));
    std::atomic<int> asked{0};
    // No SetLimits call is made here; pause and rate come from this source alone, and the pause is
    // over once the clock reaches 60 s.
    budget.SetLimitsSource([&]() -> BandwidthBudget::Limits {
        ++asked;
        if (clock.MonotonicMs() < 60'000) return {0, 0, true};
        return {256 * kKiB, 0, false};
    });
    BudgetLedger ledger(budget);
    Draw(budget, 512 * kKiB);
    ASSERT_FALSE(ledger.Grants().isEmpty());
    EXPECT_GE(ledger.Grants().first().atMs, 60'000);
    // The end of the pause is noticed at the next question to the source, so the first grant may
    // come up to one interval late.
    EXPECT_LT(ledger.Grants().first().atMs, 60'000 + BandwidthBudget::kSourceIntervalMs + 100);
    // Asked about once a second, not at every slice of the wait.
    EXPECT_LE(asked.load(), 65);
    // The pause of 60 s and about 2 s of drawing (512 KiB at 256 KiB/s) make roughly 62 questions.
    EXPECT_GE(asked.load(), 55);
}

}  // namespace
