// The clock refresh against the loopback SNTP responder, with a recording clock: no test
// sets the computer's clock.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <optional>

#include "logs/LogWriter.h"
#include "support/ErrorLogText.h"
#include "support/QtPrinters.h"
#include "support/RecordingSink.h"
#include "support/RecordingSystem.h"
#include "support/SntpResponderFixture.h"
#include "system/ClockRefresh.h"
#include "system/SntpClient.h"

namespace {

// Runs the clock refresh against a responder on this machine and checks the text it returns, the
// times handed to the recording clock, the messages shown and the error log. The fixture's Refresh
// passes these doubles to RefreshClock, together with a callback that records each question and
// gives the prepared answer. Responder times are in seconds while the clock and the query use
// milliseconds, hence the factors of 1000. The last two tests call the time query and the step
// text directly.
double Now() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000; }

class ClockRefreshTest : public ::testing::Test {
protected:
    // The callback reads the answer member when the question is asked, so a test can change its
    // reply between two refreshes. An empty questions list afterwards means the step was taken or
    // rejected without asking.
    QString Refresh(const QString& server, int timeoutMs = 10000) {
        return RefreshClock(ui, {server, 300, timeoutMs}, clock, log, [this](const QString& question) {
            questions << question;
            return answer;
        });
    }

    QTemporaryDir dir;
    // Has to follow dir, whose path it is built from; being destroyed in reverse order, the log
    // also goes before its folder is removed.
    LogWriter log{dir.path()};
    RecordingSink ui;
    RecordingClockSetter clock;
    QStringList questions;
    bool answer = true;
};

TEST_F(ClockRefreshTest, TheServersTimeSetsTheClockBetweenTheWaitOverlayAndTheMessage) {
    const double serverTime = Now() + 42.5;  // within the step that needs no question
    SntpResponderFixture server({serverTime});
    EXPECT_EQ(Refresh(server.Server()), QStringLiteral("刷新成功！"));
    ASSERT_EQ(clock.Times().size(), 1);
    // The tolerance is 2 seconds against a step of 42.5, so a clock set to the computer's own time
    // would miss by far.
    EXPECT_NEAR(static_cast<double>(clock.Times().first()), serverTime * 1000, 2000);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(ui.Journal(), QStringList({QStringLiteral("wait 正在刷新，请稍候......"), QStringLiteral("unwait"),
                                         QStringLiteral("info 刷新成功！")}));
}

// Answers that must never move the clock, each from a server at its own address.
TEST_F(ClockRefreshTest, ImplausibleAnswersNeverSetTheClock) {
    // The build date comes in milliseconds and the responder takes seconds; 86400 seconds less is
    // one day too early.
    const double beforeBuild = static_cast<double>(Sntp::BuildDateMs()) / 1000 - 86400;
    // The options are positional: the time to serve, silence, the kiss-o'-death switch, then extra
    // arguments for the responder. The 1971 case is 365 days of 86400 seconds after the epoch,
    // which is 1971-01-01.
    const struct {
        const char* what;
        SntpResponderOptions options;
        const char* logged;
    } cases[] = {
        {"kiss-o'-death (stratum 0)", {std::nullopt, false, true}, "kiss-o'-death"},
        {"unsynchronised (stratum 16)", {std::nullopt, false, false, {"--stratum", "16"}}, "stratum 16"},
        {"stratum 255", {std::nullopt, false, false, {"--stratum", "255"}}, "stratum 255"},
        {"leap indicator 3", {std::nullopt, false, false, {"--leap", "3"}}, "not synchronised"},
        {"a broadcast (mode 5)", {std::nullopt, false, false, {"--mode", "5"}}, "mode 5"},
        {"a client packet (mode 3)", {std::nullopt, false, false, {"--mode", "3"}}, "mode 3"},
        {"root delay of 3 s", {std::nullopt, false, false, {"--root-delay", "3"}}, "reference clock"},
        {"root dispersion of 1.5 s", {std::nullopt, false, false, {"--root-dispersion", "1.5"}}, "reference clock"},
        {"1971, before this program was built", {86400.0 * 365}, "before this program was built"},
        {"the day before the build", {beforeBuild}, "before this program was built"},
    };
    for (const auto& c : cases) {
        SntpResponderFixture server(c.options);
        EXPECT_EQ(Refresh(server.Server(), 3000), QStringLiteral("刷新失败！")) << c.what;
        // The recording clock is shared by all the cases, so one wrongly accepted answer would
        // fail this check for every later case too.
        EXPECT_TRUE(clock.Times().isEmpty()) << c.what;
        EXPECT_TRUE(ReadErrorLogText(dir.path()).contains(QString::fromUtf8(c.logged))) << c.what;
    }
    EXPECT_TRUE(questions.isEmpty());
}

// The refresh waits past datagrams that answer nothing it sent (here from the server's own
// address, a day off) for the one that echoes its request.
TEST_F(ClockRefreshTest, StrayDatagramsAreWaitedPast) {
    const double serverTime = Now() + 10;
    SntpResponderFixture server({serverTime, false, false, {"--stray", "3"}});
    EXPECT_EQ(Refresh(server.Server()), QStringLiteral("刷新成功！"));
    // Exactly one setting: had a stray been accepted, its time would be a day away, far outside
    // the 2 seconds allowed below.
    ASSERT_EQ(clock.Times().size(), 1);
    EXPECT_NEAR(static_cast<double>(clock.Times().first()), serverTime * 1000, 2000);
}

// 2099 is plausible to a packet, not to the user: a step beyond the bound is asked about.
TEST_F(ClockRefreshTest, ALargeStepIsAskedAboutFirst) {
    const double in2099 = 4070908800.0;  // 2099-01-01 00:00:00 UTC
    SntpResponderFixture server({in2099});
    // Declining is an outcome of its own, with its own text, and the clock stays untouched.
    answer = false;
    EXPECT_EQ(Refresh(server.Server()), QStringLiteral("已取消刷新电脑时间！"));
    EXPECT_TRUE(clock.Times().isEmpty());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("时间服务器的时间与电脑时间相差")))
        << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains(QStringLiteral("天"))) << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains(QStringLiteral("，是否确定将电脑时间改为2099-01-01")))
        << questions[0].toStdString();

    answer = true;
    EXPECT_EQ(Refresh(server.Server()), QStringLiteral("刷新成功！"));
    // One entry after two refreshes: the declined one left nothing behind, so this time belongs to
    // the confirmed one.
    ASSERT_EQ(clock.Times().size(), 1);
    EXPECT_NEAR(static_cast<double>(clock.Times().first()), in2099 * 1000, 5000);
    EXPECT_EQ(ui.Infos(), (QStringList{QStringLiteral("已取消刷新电脑时间！"), QStringLiteral("刷新成功！")}));
}

TEST_F(ClockRefreshTest, ASilentServerEndsAfterTheReceiveTimeOutWithFailure) {
    SntpResponderFixture server({std::nullopt, /*silent=*/true});
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Refresh(server.Server()), QStringLiteral("刷新失败！"));
    // Refresh uses its default of 10000 ms here. The lower bound shows that it really waited, with
    // half a second of slack, and the upper one that it gave up after a single wait.
    EXPECT_GE(timer.elapsed(), 9500);
    EXPECT_LT(timer.elapsed(), 15000);
    // One request only: silence is not met by asking again.
    EXPECT_EQ(server.RequestCount(), 1);
    EXPECT_TRUE(clock.Times().isEmpty());
    EXPECT_EQ(ui.Infos(), QStringList{QStringLiteral("刷新失败！")});
    // The wait overlay has to be taken down on failure as well, or it would stay over the window.
    EXPECT_EQ(ui.HideWaitCount(), 1);
    EXPECT_TRUE(ReadErrorLogText(dir.path()).contains(QStringLiteral("[Sys_10000]")));
}

TEST_F(ClockRefreshTest, NoRightToSetTheClockOrNoServerIsAFailure) {
    SntpResponderFixture server;
    // The server answers properly here, so the failure comes from setting the clock, and the
    // system's reason must reach the error log.
    clock.Refuse(QStringLiteral("clock_settime: (1) Operation not permitted"));
    EXPECT_EQ(Refresh(server.Server(), 2000), QStringLiteral("刷新失败！"));
    EXPECT_TRUE(ReadErrorLogText(dir.path()).contains(QStringLiteral("Operation not permitted")));

    // Nobody listens on the port any more: the refusal comes back at once.
    std::optional<SntpResponderFixture> gone(std::in_place);
    // The address is read while the fixture still lives; the reset then ends the responder and
    // leaves a port without a listener.
    const QString closedPort = gone->Server();
    gone.reset();
    EXPECT_EQ(Refresh(closedPort, 2000), QStringLiteral("刷新失败！"));
    // One failure message for each of the two refreshes.
    EXPECT_EQ(ui.Infos(), QStringList(2, QStringLiteral("刷新失败！")));
}

// An hour's step comes back as it is: the query only reports the time, and asking about large
// steps belongs to the refresh.
TEST(SntpQuery, TheTimeOfALoopbackServer) {
    const double serverTime = Now() + 3600;
    SntpResponderFixture server({serverTime});
    const qint64 time = Sntp::QueryTime(Sntp::ParseServer(server.Server()), 5000);
    EXPECT_NEAR(static_cast<double>(time), serverTime * 1000, 2000);
}

// The input is in milliseconds: 5400 reads as 5 seconds. A step backwards gets one minus sign in
// front of the whole text. Units above the largest one needed are left out, but zeros below it
// stay, so 172807 seconds reads as 2 days, 0 hours, 0 minutes and 7 seconds.
TEST(ClockStep, ItsSizeInDaysHoursMinutesAndSeconds) {
    EXPECT_EQ(StepText(5400), QStringLiteral("5秒"));
    EXPECT_EQ(StepText(-(3600 + 61) * 1000LL), QStringLiteral("-1小时1分1秒"));
    EXPECT_EQ(StepText((2 * 86400 + 7) * 1000LL), QStringLiteral("2天0小时0分7秒"));
}

}  // namespace
