// The main window's autostart toggle and clock refresh, on the harness's autostart folder and
// recording clock.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>

#include "base/ProcessValues.h"
#include "db/DataModule.h"
#include "service/TransferService.h"
#include "support/QtPrinters.h"
#include "support/SntpResponderFixture.h"
#include "ui/main/TFrm_Main.h"
#include "ui/support/UiHarness.h"

namespace {

// Fixture for the main window's commands. The window is built from h.services and the data module
// that h holds, so h is declared first: members are destroyed in reverse order, and the window
// goes before what it refers to.
class SystemCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { h.dataModule.Create(); }
    // Kept out of SetUp because the window takes in its surroundings while it is created: a test
    // first places the entry file, the time server or the service answer in h, then calls this.
    void MakeWindow() { window = std::make_unique<TFrm_Main>(h.services, *h.dataModule.Get()); }
    QString EntryPath() const { return h.system.autostartPlace + QStringLiteral("/澄枫映册助手1.5.desktop"); }

    UiHarness h;
    std::unique_ptr<TFrm_Main> window;
};

TEST_F(SystemCommandsTest, AutostartToggleWritesThenRemovesWithItsMessagesAndMark) {
    MakeWindow();
    QAction* item = window->AutostartItem();
    ASSERT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isChecked());
    // A checkable QAction flips its own mark on trigger, before the window's handler runs. The
    // mark alone would therefore prove little, so the entry file is checked with it.
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(QFile::exists(EntryPath()));
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(QFile::exists(EntryPath()));
    EXPECT_EQ(h.info.infos,
              (QStringList{QStringLiteral("设置开机【启动】成功！"), QStringLiteral("设置开机【不启动】成功！")}));

    // QFile::remove returns false for a folder, so the right side then deletes it with its
    // contents. With the place gone the entry cannot be written, and the next toggle takes the
    // failure path.
    QFile::remove(h.system.autostartPlace) || QDir(h.system.autostartPlace).removeRecursively();
    item->trigger();
    EXPECT_FALSE(item->isChecked()) << "a failure keeps the mark";
    EXPECT_EQ(h.info.infos.last(), QStringLiteral("设置失败！"));
    EXPECT_TRUE(h.ErrorLog().contains(QStringLiteral("[Sys_10001]")));
}

TEST_F(SystemCommandsTest, AnEntryPresentAtCreationIsChecked) {
    QFile entry(EntryPath());
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nExec=/written/by/hand\n");
    entry.close();
    MakeWindow();
    EXPECT_TRUE(window->AutostartItem()->isChecked());
}

TEST_F(SystemCommandsTest, ClockRefreshSetsTheRecordingClockBehindTheWaitOverlay) {
    SntpResponderFixture server({1893456000.0});
    // Set before the window exists, so that the refresh asks the local responder and not a real
    // time server.
    h.setup.ntpServer = server.Server();
    MakeWindow();
    window->ClockRefreshCommand();
    ASSERT_TRUE(WaitFor([&] { return !h.info.infos.isEmpty(); }, 15000));
    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("刷新成功！")});
    ASSERT_EQ(h.clock.Times().size(), 1);
    // The responder answers in seconds and the clock records milliseconds: 1893456000 s becomes
    // 1893456000000 ms. The 2000 ms of tolerance leave room for the time that passes during the
    // exchange.
    EXPECT_NEAR(static_cast<double>(h.clock.Times().first()), 1893456000000.0, 2000);
    EXPECT_EQ(h.wait.Shield(), nullptr);
}

TEST_F(SystemCommandsTest, TheUpdateDialogIsRefusedWhileTheServiceRuns) {
    MakeWindow();
    window->show();
    // Both conditions matter: the service has to run for the refusal to apply, and the overlay of
    // the start has to be gone before the command is given.
    ASSERT_TRUE(WaitFor([&] { return window->Service().Running() && h.wait.Shield() == nullptr; }));
    window->UpdateCommand();
    EXPECT_EQ(h.info.infos, QStringList{TFrm_Main::kRefusedWhileRunning});
}

}  // namespace

TEST_F(SystemCommandsTest, InTheServiceFormAutostartShowsTheServiceAndWritesNoEntry) {
    h.system.serviceInstalled = [] { return true; };
    MakeWindow();
    QAction* item = window->AutostartItem();
    EXPECT_TRUE(item->isChecked()) << "the service starts with the machine";
    // The trigger flips the mark to unchecked, so finding it checked afterwards shows that the
    // window put it back.
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_FALSE(QFile::exists(EntryPath()));
    EXPECT_EQ(h.info.infos,
              QStringList{QStringLiteral("服务随计算机启动，窗口在每个用户登录时启动，无需设置开机启动。")});
}
