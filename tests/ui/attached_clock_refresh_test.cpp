// 刷新电脑时间 in a window attached to the service: the service's host asks the loopback time
// server and sets the clock through its own setter (a recording one: no test sets the
// computer's clock), the window shows the overlay, asks about a large step and shows the
// outcome; the window's own clock setter is never used.
#include <gtest/gtest.h>

#include <QDateTime>
#include <optional>

#include "app/ChannelClockRequests.h"
#include "app/ChannelHost.h"
#include "support/ChannelPeers.h"
#include "support/ErrorLogText.h"
#include "support/QtPrinters.h"
#include "support/RecordingSystem.h"
#include "support/SntpResponderFixture.h"
#include "ui/main/AttachedLink.h"
#include "ui/main/TFrm_Main.h"
#include "ui/support/UiHarness.h"

namespace {

constexpr double kIn2099 = 4070908800.0;  // 2099-01-01 00:00:00 UTC

double Now() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000; }

class AttachedClockRefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<ChannelHost>(place.Address(), std::string(), [](const QString&) {});
        ASSERT_TRUE(host->Listening()) << host->Error().toStdString();
        host->ServeClock(requests);
        window = std::make_unique<TFrm_Main>(h.services, ChannelClient::Options{place.Address(), {}, 50});
        window->show();
        ASSERT_TRUE(WaitFor([&] { return dynamic_cast<AttachedLink&>(window->Link()).Attached(); }));
    }

    void TearDown() override {
        window.reset();
        host->Stop();
    }

    // One refresh from the menu, to its message.
    void Refresh() {
        h.info.infos.clear();
        h.info.questions.clear();
        window->ClockRefreshCommand();
        ASSERT_TRUE(WaitFor([&] { return !h.info.infos.isEmpty(); }, 30000));
    }

    UiHarness h;               // the window's
    UiHarness serviceFolders;  // the service's setup and log
    RecordingClockSetter serviceClock;
    ChannelClockRequests requests{serviceClock, serviceFolders.setup, serviceFolders.log};
    ChannelPlace place;
    std::unique_ptr<ChannelHost> host;
    std::unique_ptr<TFrm_Main> window;
};

}  // namespace

TEST_F(AttachedClockRefreshTest, TheServiceSetsTheClockAndTheWindowAsksAboutALargeStep) {
    struct Case {
        const char* what;
        double serverTime;
        bool yes;
        QString shown;
        int questions;
        std::optional<double> set;
    };
    const double soon = Now() + 42.5;
    const QList<Case> cases{
        {"a small step", soon, true, QStringLiteral("刷新成功！"), 0, soon},
        {"a large step declined", kIn2099, false, QStringLiteral("已取消刷新电脑时间！"), 1, std::nullopt},
        {"a large step agreed to", kIn2099, true, QStringLiteral("刷新成功！"), 1, kIn2099},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SntpResponderFixture server({c.serverTime});
        serviceFolders.setup.ntpServer = server.Server();
        h.info.answer = c.yes;
        const int setBefore = static_cast<int>(serviceClock.Times().size());
        Refresh();
        EXPECT_EQ(h.info.infos, QStringList{c.shown});
        ASSERT_EQ(h.info.questions.size(), c.questions);
        if (c.questions) {
            EXPECT_TRUE(h.info.questions[0].startsWith(QStringLiteral("时间服务器的时间与电脑时间相差")));
        }
        ASSERT_EQ(serviceClock.Times().size(), setBefore + (c.set ? 1 : 0));
        if (c.set) EXPECT_NEAR(static_cast<double>(serviceClock.Times().last()), *c.set * 1000, 5000);
        EXPECT_EQ(h.wait.Shield(), nullptr) << "the overlay is gone";
    }
    EXPECT_TRUE(h.clock.Times().isEmpty()) << "the window never sets the clock";
}

// The service has no right to set the clock: the window says it failed, the service's log says why.
TEST_F(AttachedClockRefreshTest, ARefusedClockIsAFailureLoggedByTheService) {
    SntpResponderFixture server({Now() + 10});
    serviceFolders.setup.ntpServer = server.Server();
    serviceClock.Refuse(QStringLiteral("clock_settime: (1) Operation not permitted"));
    Refresh();
    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("刷新失败！")});
    EXPECT_TRUE(
        ReadErrorLogText(serviceFolders.values.programFolder).contains(QStringLiteral("Operation not permitted")));
    EXPECT_TRUE(h.clock.Times().isEmpty());
}
