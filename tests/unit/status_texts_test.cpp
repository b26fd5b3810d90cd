/*
 * Pins the exact wording of the status, progress and speed texts with tables of inputs and
 * expected strings. Each test passes plain numbers or strings to free functions of StatusTexts and
 * compares the whole result, so a changed character, unit or rounding fails it. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include "support/QtPrinters.h"
#include "transfer/StatusTexts.h"

using namespace StatusTexts;

namespace {

struct KindCase {
    int kind;
    const char16_t* word;
    // -1 goes with an empty word: a kind outside 0 to 5 has neither text nor image.
    int image;
};

TEST(StatusTextsTest, StatusWordAndImageByKind) {
    const KindCase cases[] = {
        {0, u"成功", 5}, {1, u"失败", 8},  {2, u"提醒", 0}, {3, u"异常", 4},
        {4, u"启动", 9}, {5, u"停止", 10}, {6, u"", -1},    {-1, u"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(StatusWord(static_cast<EntryKind>(c.kind)), QString::fromUtf16(c.word));
        EXPECT_EQ(StatusImageIndex(static_cast<EntryKind>(c.kind)), c.image);
    }
}

struct MarksCase {
    int kind;
    const char16_t* before;
    const char16_t* after;
};

// A mark is added only while the text holds fewer than six marks of the same kind. Six marks, or
// marks of another kind, give way to a single new one, so "→→" followed by kind 0 becomes "●".
TEST(StatusTextsTest, NextMarksGrowToSixAndRestartOnOtherKind) {
    const MarksCase cases[] = {
        {0, u"", u"●"},       {0, u"●●", u"●●●"},   {0, u"●●●●●", u"●●●●●●"}, {0, u"●●●●●●", u"●"},
        {1, u"→→→", u"→→→→"}, {1, u"→→→→→→", u"→"}, {2, u"○", u"○○"},         {0, u"→→", u"●"},
        {0, u"○○○", u"●"},    {1, u"●", u"→"},      {2, u"●●●●●●", u"○"},     {2, u"→", u"○"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((QString::number(c.kind) + u' ' + QString::fromUtf16(c.before)).toStdString());
        EXPECT_EQ(NextMarks(static_cast<MarkKind>(c.kind), QString::fromUtf16(c.before)), QString::fromUtf16(c.after));
    }
}

// Days are not capped, and a negative time reads as zero. 93784 seconds is 86400 + 7200 + 180 + 4,
// hence 1 day, 2 hours, 3 minutes and 4 seconds.
TEST(StatusTextsTest, RunningTimeSplitsDaysHoursMinutesSeconds) {
    const std::pair<qint64, const char16_t*> cases[] = {
        {0, u"已运行时间：0天0小时0分0秒"},
        {59, u"已运行时间：0天0小时0分59秒"},
        {3600, u"已运行时间：0天1小时0分0秒"},
        {86399, u"已运行时间：0天23小时59分59秒"},
        {86400, u"已运行时间：1天0小时0分0秒"},
        {86400 + 2 * 3600 + 3 * 60 + 4, u"已运行时间：1天2小时3分4秒"},
        {400LL * 86400 + 61, u"已运行时间：400天0小时1分1秒"},
        {-5, u"已运行时间：0天0小时0分0秒"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(RunningTimeText(seconds), QString::fromUtf16(text));
}

TEST(StatusTextsTest, StatusBarPanels) {
    EXPECT_EQ(StartTimeText(QStringLiteral("2025-06-15 07:24:00")), QStringLiteral("启动时间：2025-06-15 07:24:00"));
    EXPECT_EQ(AccountPanelText(QStringLiteral("001账套")), QStringLiteral("账套：001账套"));
    EXPECT_EQ(StatusPanelText(QStringLiteral("已停止服务")), QStringLiteral("状态：已停止服务"));
    EXPECT_EQ(RunningStatusPanelText(QStringLiteral("已启动服务"), QStringLiteral("●●")),
              QStringLiteral("状态：已启动服务[运行中●●]"));
    EXPECT_EQ(RunningStatusPanelText(QStringLiteral("已启动服务"), QString()),
              QStringLiteral("状态：已启动服务[运行中]"));
}

// Seconds are cut, not rounded: 3850 ms reads as 3. They don't roll over into minutes either.
TEST(StatusTextsTest, ElapsedTextSwitchesToSecondsAtOneSecond) {
    const std::pair<qint64, const char16_t*> cases[] = {
        {0, u"耗时：0毫秒"},  {850, u"耗时：850毫秒"}, {999, u"耗时：999毫秒"},
        {1000, u"耗时：1秒"}, {3850, u"耗时：3秒"},    {125'999, u"耗时：125秒"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(ElapsedText(ms), QString::fromUtf16(text));
}

struct SpeedCase {
    qint64 elapsedMs;
    qint64 done;
    qint64 total;
    const char16_t* label;
};

// From one second on, bytes are cut to whole kilobytes before the division by the time in
// milliseconds: 2047 bytes count as 1K, and 1 * 1000 / 1500 gives 0K/s, where dividing the bytes
// first would give 1K/s. At 0 ms there is no time to divide by, so the speed reads 0.
TEST(StatusTextsTest, SpeedLabel) {
    const SpeedCase cases[] = {
        // first millisecond of a file
        {0, 0, 4'194'304, u"0K/s[0K/4096K]耗时：0秒"},
        {0, 5000, 10'000, u"0K/s[4K/9K]耗时：0秒"},
        // below one second: exact bytes per second
        {1, 1, 1, u"1000B/s[0K/0K]耗时：1毫秒"},
        {500, 1536, 4096, u"3072B/s[1K/4K]耗时：500毫秒"},
        {999, 1'048'576, 2'500'000, u"1049625B/s[1024K/2441K]耗时：999毫秒"},
        // from one second on: rounded-down kilobytes per second
        {1000, 1'048'576, 2'097'152, u"1024K/s[1024K/2048K]耗时：1秒"},
        {1500, 2047, 2047, u"0K/s[1K/1K]耗时：1秒"},
        {2500, 2'500'000, 2'500'000, u"976K/s[2441K/2441K]耗时：2秒"},
        {2500, 1023, 1'048'576, u"0K/s[0K/1024K]耗时：2秒"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsedMs);
        EXPECT_EQ(SpeedLabelText(c.elapsedMs, c.done, c.total), QString::fromUtf16(c.label));
    }
}

// The first argument is a zero-based index, so index 2 of 3 parts shows as 3/3.
TEST(StatusTextsTest, PartCounterCountsFromOne) {
    EXPECT_EQ(PartCounterText(0, 1), QStringLiteral("1/1"));
    EXPECT_EQ(PartCounterText(2, 3), QStringLiteral("3/3"));
}

}  // namespace
