// The main window's tray notices of rows given up for good (at most one per ten minutes of
// the clock, the rows in between summed into the next) and of an automatic start that failed
// its check, and the count of given-up rows in the status bar. The offscreen platform has no
// notification area: the window is told it has one, and the tray icon keeps the last notice
// it handed to the desktop.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "db/DataModule.h"
#include "service/GiveUpNotices.h"
#include "service/TransferService.h"
#include "support/FakeClock.h"
#include "support/QtPrinters.h"
#include "ui/main/MainStatusBar.h"
#include "ui/main/TFrm_Main.h"
#include "ui/main/TransferListModel.h"
#include "ui/main/TransferListView.h"
#include "ui/main/TrayIcon.h"
#include "ui/support/UiHarness.h"

namespace {

const QString kTitle = QStringLiteral("澄枫映册助手1.5");
constexpr qint64 kMinuteMs = 60'000;

class GiveUpNoticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.services.trayAvailable = [] { return true; };
        h.dataModule.Create();
        window = std::make_unique<TFrm_Main>(h.services, *h.dataModule.Get());
        ASSERT_NE(window->Tray(), nullptr);
    }
    int EntriesWithText(const QString& text) const {
        int count = 0;
        for (const ListEntry& e : window->TransferList()->Model()->Entries()) count += e.text == text ? 1 : 0;
        return count;
    }
    void WaitForSequenceEnd() {
        ASSERT_TRUE(WaitFor([&] { return h.wait.Shield() == nullptr; }));
    }

    UiHarness h;
    std::unique_ptr<TFrm_Main> window;
};

struct NoticeStep {
    const char* what;
    qint64 atMs;  // since the first row given up
    std::function<void(GiveUpNotices&)> act;
    int notices;       // handed to the tray so far
    QString lastText;  // of the last of them
    QString panel;
};

TEST_F(GiveUpNoticeTest, AtMostOneNoticePerTenMinutesSummingUpTheRowsInBetween) {
    FakeClock clock(5'000'000);
    const qint64 start = clock.MonotonicMs();
    GiveUpNotices notices(*window, clock, [] { return kTitle; });
    const QLabel* panel = window->Status()->GivenUpPanel();
    EXPECT_TRUE(panel->isHidden()) << "nothing given up yet";

    const auto backup = [](GiveUpNotices& n) { n.RowGivenUp(true); };
    const auto restore = [](GiveUpNotices& n) { n.RowGivenUp(false); };
    const auto poll = [](GiveUpNotices& n) { n.Poll(); };
    const QString one = QStringLiteral(
        "有 1 "
        "条图文备份失败，已放弃重试。排除原因后，请先停止服务，再用“重置图文”（勾选“重置备份或恢复失败的图文”）让它们重"
        "新排队。");
    const QString summed = QStringLiteral(
        "有 1 条图文备份失败、1 "
        "条图文恢复失败，已放弃重试。排除原因后，请先停止服务，再用“重置图文”（勾选“重置备份或恢复失败的图文”）让它们重"
        "新排队。");
    const QString restoreOnly = QStringLiteral(
        "有 1 "
        "条图文恢复失败，已放弃重试。排除原因后，请先停止服务，再用“重置图文”（勾选“重置备份或恢复失败的图文”）让它们重"
        "新排队。");
    const NoticeStep steps[] = {
        {"the first row: told at once", 0, backup, 1, one, QStringLiteral("已放弃：1条")},
        {"a row a minute later: held", kMinuteMs, backup, 1, one, QStringLiteral("已放弃：2条")},
        {"a restore row: held too", 2 * kMinuteMs, restore, 1, one, QStringLiteral("已放弃：3条")},
        {"just before the ten minutes", 10 * kMinuteMs - 1, poll, 1, one, QStringLiteral("已放弃：3条")},
        {"at the ten minutes: the sum", 10 * kMinuteMs, poll, 2, summed, QStringLiteral("已放弃：3条")},
        {"nothing held: nothing more", 25 * kMinuteMs, poll, 2, summed, QStringLiteral("已放弃：3条")},
        {"ten minutes after the last notice: at once", 25 * kMinuteMs, restore, 3, restoreOnly,
         QStringLiteral("已放弃：4条")},
    };
    for (const NoticeStep& step : steps) {
        SCOPED_TRACE(step.what);
        clock.AdvanceMs(start + step.atMs - clock.MonotonicMs());
        step.act(notices);
        EXPECT_EQ(window->Tray()->NoticeCount(), step.notices);
        EXPECT_EQ(window->Tray()->LastNotice().first, kTitle);
        EXPECT_EQ(window->Tray()->LastNotice().second, step.lastText);
        EXPECT_EQ(panel->text(), step.panel);
    }
    EXPECT_EQ(notices.GivenUpCount(), 4);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_TRUE(panel->toolTip().contains(QStringLiteral("重置图文"))) << panel->toolTip().toStdString();
    window->show();
    SaveScreenshot(*window, QStringLiteral("main_window_given_up.png"));
}

// The first showing switches the service on by itself; with no store configured its check
// fails. Switching it on again by hand is not announced: the user is looking at the window.
TEST_F(GiveUpNoticeTest, AnAutomaticStartThatFailsItsCheckIsToldFromTheTray) {
    window->show();
    ASSERT_TRUE(WaitFor([&] { return EntriesWithText(QStringLiteral("请配置图文")) == 1; }));
    WaitForSequenceEnd();
    ASSERT_TRUE(WaitFor([&] { return window->Tray()->NoticeCount() == 1; }));
    const auto [title, text] = window->Tray()->LastNotice();
    EXPECT_EQ(title, kTitle);
    EXPECT_TRUE(text.contains(QStringLiteral("没有备份或恢复任何图文"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("图文配置"))) << text.toStdString();
    EXPECT_TRUE(window->Status()->GivenUpPanel()->isHidden()) << "no row was given up";

    QTest::mouseClick(window->ServiceSwitch(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return window->Status()->PanelText(3) == QStringLiteral("状态：已停止服务"); }));
    WaitForSequenceEnd();
    QTest::mouseClick(window->ServiceSwitch(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return EntriesWithText(QStringLiteral("请配置图文")) == 2; }));
    WaitForSequenceEnd();
    QTest::qWait(200);
    EXPECT_EQ(window->Tray()->NoticeCount(), 1);
}

}  // namespace
