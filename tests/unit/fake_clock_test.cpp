/*
 * Checks that the fake clock adds up sleeps from several threads and that its wall time follows
 * the same count.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/FakeClock.h"

namespace {

TEST(FakeClockTest, SleepsOfEveryThreadMoveTheTime) {
    FakeClock clock(0);
    // Atomic because the hook runs on both sleeping threads.
    std::atomic<int> hooks{0};
    clock.SetSleepHook([&](qint64) { ++hooks; });
    std::thread other([&] {
        for (int i = 0; i < 500; ++i) clock.SleepMs(100);
    });
    for (int i = 0; i < 500; ++i) clock.SleepMs(100);
    other.join();
    clock.AdvanceMs(15'000);

    // Two threads sleep 500 times 100 ms, which makes 100,000 ms; AdvanceMs adds 15,000 to the
    // time but not to the sleep counts.
    EXPECT_EQ(clock.MonotonicMs(), 1000 * 100 + 15'000);
    EXPECT_EQ(clock.SleptMs(), 1000 * 100);
    EXPECT_EQ(clock.SleepCalls(), 1000);
    EXPECT_EQ(hooks.load(), 1000);
    EXPECT_EQ(clock.MonotonicSeconds(), 115);
}

TEST(FakeClockTest, WallTimeMovesWithTheClockFromWhereItWasSet) {
    FakeClock clock(5000);
    const QDateTime set(QDate(2041, 6, 14), QTime(23, 59, 58));
    clock.AdvanceMs(700);
    // The 700 ms before this call don't count: 23:59:58 plus 2.5 s gives 00:00:00.500.
    clock.SetWallTime(set);
    EXPECT_EQ(clock.WallTime(), set);

    clock.SleepMs(1500);
    clock.AdvanceMs(1000);

    // Over midnight into the next day: the date is read from the same clock.
    EXPECT_EQ(clock.WallTime(), QDateTime(QDate(2041, 6, 15), QTime(0, 0, 0, 500)));
}

}  // namespace
