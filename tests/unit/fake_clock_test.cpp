#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/FakeClock.h"

namespace {

TEST(FakeClockTest, SleepsOfEveryThreadMoveTheTime) {
    FakeClock clock(0);
    std::atomic<int> hooks{0};
    clock.SetSleepHook([&](qint64) { ++hooks; });
    std::thread other([&] {
        for (int i = 0; i < 500; ++i) clock.SleepMs(100);
    });
    for (int i = 0; i < 500; ++i) clock.SleepMs(100);
    other.join();
    clock.AdvanceMs(15'000);

    EXPECT_EQ(clock.MonotonicMs(), 1000 * 100 + 15'000);
    EXPECT_EQ(clock.SleptMs(), 1000 * 100);
    EXPECT_EQ(clock.SleepCalls(), 1000);
    EXPECT_EQ(hooks.load(), 1000);
    EXPECT_EQ(clock.MonotonicSeconds(), 115);
}

}  // namespace
