/*
 * Checks how transfer progress is turned into views for the window: the part counter, the gauge
 * and the line with speed, size and time. The calls follow the order of a transfer, StartFile(),
 * StartPart(), Progress() as bytes arrive, then FinishPart(). The reporter takes its time from a
 * fake clock and hands its views to a recording sink, so elapsed time moves only when a test
 * advances it.
 */
#include <gtest/gtest.h>

#include "support/FakeClock.h"
#include "support/QtPrinters.h"
#include "support/RecordingSink.h"
#include "transfer/ProgressReporter.h"

namespace {

constexpr qint64 kMiB = 1'048'576;

class ProgressReporterTest : public ::testing::Test {
protected:
    // The reporter is built from the sink and the clock, so it must be declared after them;
    // members are built in this order and destroyed in reverse.
    FakeClock clock_;
    RecordingSink sink_;
    ProgressReporter reporter_{sink_, clock_};
};

TEST_F(ProgressReporterTest, FirstEventOfAFileShowsAtOnce) {
    reporter_.StartFile(4 * kMiB);
    reporter_.StartPart(0, 1);
    reporter_.Progress(0);
    const auto parts = sink_.PartProgress();
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].counter, QStringLiteral("1/1"));
    EXPECT_EQ(parts[0].position, 0);
    EXPECT_EQ(parts[0].maximum, 4 * kMiB);
    // No time has passed yet, and the speed is shown as 0 instead of being divided by zero.
    EXPECT_EQ(parts[0].speed, QStringLiteral("0K/s[0K/4096K]耗时：0秒"));
}

// A callback every millisecond for one second reaches the window about twenty times, and
// the end of the part always does, even right after a hand-over.
TEST_F(ProgressReporterTest, HandsOverAtMostTwentyTimesASecondAndAlwaysAtPartEnd) {
    reporter_.StartFile(kMiB);
    reporter_.StartPart(0, 1);
    for (int ms = 0; ms < 1000; ++ms) {
        reporter_.Progress(ms * 1000);
        clock_.AdvanceMs(1);
    }
    // One view each 50 ms, at 0, 50 and so on up to 950, makes 20 out of 1000 calls.
    EXPECT_EQ(sink_.PartProgress().size(), 20);

    reporter_.Progress(999'999);
    // Counted after the call above, so the check holds whether or not that call was shown.
    const auto shown = sink_.PartProgress().size();
    reporter_.FinishPart(kMiB);
    const auto parts = sink_.PartProgress();
    ASSERT_EQ(parts.size(), shown + 1);
    EXPECT_EQ(parts.last().position, kMiB);
    EXPECT_EQ(parts.last().speed, QStringLiteral("1024K/s[1024K/1024K]耗时：1秒"));
}

TEST_F(ProgressReporterTest, DoneBytesAddFinishedPartsToTheCurrentOne) {
    reporter_.StartFile(2'500'000);
    reporter_.StartPart(0, 3);
    clock_.AdvanceMs(1200);
    reporter_.FinishPart(kMiB);
    reporter_.StartPart(1, 3);
    clock_.AdvanceMs(1300);
    // Progress() counts within the current part, while the gauge adds the finished one: 1 MiB +
    // 0.5 MiB.
    reporter_.Progress(kMiB / 2);

    const auto view = sink_.PartProgress().last();
    EXPECT_EQ(view.counter, QStringLiteral("2/3"));
    EXPECT_EQ(view.position, kMiB + kMiB / 2);
    EXPECT_EQ(view.maximum, 2'500'000);
    // 1536K in 1200 + 1300 = 2500 ms is 614.4K a second. Speed, size and seconds are all cut down
    // to whole numbers.
    EXPECT_EQ(view.speed, QStringLiteral("614K/s[1536K/2441K]耗时：2秒"));
    EXPECT_EQ(reporter_.FinishedBytes(), kMiB);

    // A new transfer of the same file (after hashing it, or a test file coming back) counts
    // its bytes from nothing while the file's time runs on.
    reporter_.RestartBytes(kMiB);
    reporter_.StartPart(0, 1);
    clock_.AdvanceMs(500);
    reporter_.FinishPart(kMiB);
    // The clock now stands at 3000 ms for this file, and 1024K over 3 seconds gives 341K.
    EXPECT_EQ(sink_.PartProgress().last().speed, QStringLiteral("341K/s[1024K/1024K]耗时：3秒"));
    EXPECT_EQ(reporter_.FinishedBytes(), kMiB);

    // The next file starts from nothing.
    reporter_.StartFile(10);
    reporter_.StartPart(0, 1);
    reporter_.Progress(3);
    EXPECT_EQ(sink_.PartProgress().last().speed, QStringLiteral("0K/s[0K/0K]耗时：0秒"));
}

TEST_F(ProgressReporterTest, TotalLearnedLaterBecomesTheGaugeMaximum) {
    // A total of 0 stands for a size not known yet; it may arrive after the part has started.
    reporter_.StartFile(0);
    reporter_.StartPart(0, 1);
    clock_.AdvanceMs(250);
    reporter_.SetTotal(2048);
    reporter_.Progress(1024);
    const auto view = sink_.PartProgress().last();
    EXPECT_EQ(view.maximum, 2048);
    // 1024 bytes in a quarter of a second are 4096 bytes a second. Here the speed is given in
    // bytes and the time in milliseconds.
    EXPECT_EQ(view.speed, QStringLiteral("4096B/s[1K/2K]耗时：250毫秒"));
}

TEST_F(ProgressReporterTest, DetailIsShownOrHiddenOnlyOnAChange) {
    reporter_.ShowDetail(true);
    reporter_.ShowDetail(true);
    reporter_.ShowDetail(false);
    reporter_.ShowDetail(false);
    reporter_.ShowDetail(true);
    const auto ops = sink_.PanelOps();
    // Five calls leave three operations, since the repeated ones are dropped. The first call
    // counts as a change, so the detail starts out hidden.
    ASSERT_EQ(ops.size(), 3);
    EXPECT_EQ(ops[0].first, ProgressOp::ShowDetail);
    EXPECT_EQ(ops[1].first, ProgressOp::HideDetail);
    EXPECT_EQ(ops[2].first, ProgressOp::ShowDetail);
}

}  // namespace
