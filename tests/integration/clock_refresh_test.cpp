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

class ClockRefreshTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    LogWriter log{dir.path()};
    RecordingSink ui;
    RecordingClockSetter clock;
};

TEST_F(ClockRefreshTest, TheServersTimeSetsTheClockBetweenTheWaitOverlayAndTheMessage) {
    const double serverTime = 1893456000.5;  // 2030-01-01 00:00:00.5 UTC
    SntpResponderFixture server({serverTime});
    EXPECT_EQ(RefreshClock(ui, server.Server(), clock, log), QStringLiteral("刷新成功！"));
    ASSERT_EQ(clock.Times().size(), 1);
    EXPECT_NEAR(static_cast<double>(clock.Times().first()), serverTime * 1000, 2000);
    EXPECT_EQ(ui.Journal(),
              QStringList({QStringLiteral("wait 正在刷新，请稍候......"), QStringLiteral("unwait"),
                           QStringLiteral("info 刷新成功！")}));
}

TEST_F(ClockRefreshTest, ASilentServerEndsAfterTheReceiveTimeOutWithFailure) {
    SntpResponderFixture server({std::nullopt, /*silent=*/true});
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(RefreshClock(ui, server.Server(), clock, log), QStringLiteral("刷新失败！"));
    EXPECT_GE(timer.elapsed(), 9500);
    EXPECT_LT(timer.elapsed(), 15000);
    EXPECT_EQ(server.RequestCount(), 1);
    EXPECT_TRUE(clock.Times().isEmpty());
    EXPECT_EQ(ui.Infos(), QStringList{QStringLiteral("刷新失败！")});
    EXPECT_EQ(ui.HideWaitCount(), 1);
    EXPECT_TRUE(ReadErrorLogText(dir.path()).contains(QStringLiteral("[Sys_10000]")));
}

TEST_F(ClockRefreshTest, NoUsableTimeOrNoRightToSetItIsAFailure) {
    SntpResponderFixture kiss({std::nullopt, false, /*kiss=*/true});
    EXPECT_EQ(RefreshClock(ui, kiss.Server(), clock, log, 2000), QStringLiteral("刷新失败！"));
    EXPECT_TRUE(clock.Times().isEmpty());

    SntpResponderFixture server;
    clock.Refuse(QStringLiteral("clock_settime: (1) Operation not permitted"));
    EXPECT_EQ(RefreshClock(ui, server.Server(), clock, log, 2000), QStringLiteral("刷新失败！"));
    EXPECT_TRUE(ReadErrorLogText(dir.path()).contains(QStringLiteral("Operation not permitted")));

    // Nobody listens on the port any more: the refusal comes back at once.
    std::optional<SntpResponderFixture> gone(std::in_place);
    const QString closedPort = gone->Server();
    gone.reset();
    EXPECT_EQ(RefreshClock(ui, closedPort, clock, log, 2000), QStringLiteral("刷新失败！"));
    EXPECT_EQ(ui.Infos(), QStringList(3, QStringLiteral("刷新失败！")));
}

TEST(SntpQuery, TheTimeOfALoopbackServer) {
    SntpResponderFixture server({1893456000.0});
    const qint64 time = Sntp::QueryTime(Sntp::ParseServer(server.Server()), 5000);
    EXPECT_NEAR(static_cast<double>(time), 1893456000000.0, 2000);
}

}  // namespace
