#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <future>
#include <thread>

#include "base/AppError.h"
#include "config/SettingsFile.h"
#include "db/DataModule.h"
#include "service/TransferService.h"
#include "transfer/StatusTexts.h"
#include "ui/dbcfg/TFrm_Srv_DBCfg.h"
#include "ui/kit/GuiHandOver.h"
#include "ui/main/MainStatusBar.h"
#include "ui/main/ProgressStrip.h"
#include "ui/main/TFrm_Main.h"
#include "ui/main/TransferListModel.h"
#include "ui/main/TransferListView.h"
#include "ui/main/TrayIcon.h"
#include "ui/support/UiHarness.h"

namespace {

// A main window over a data module without a business database: the service switches on at
// the first show and stops at its start check (no store configured).
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Create has to come first: the window is given the object behind Get(), which is
        // dereferenced in the next statement.
        h.dataModule.Create();
        window = std::make_unique<TFrm_Main>(h.services, *h.dataModule.Get());
    }
    // Two waits are needed: the entry shows that the start check has reported, and the missing
    // shield shows that the wait overlay is gone too, so that later clicks and commands meet a
    // settled window.
    void ShowAndWaitForStart() {
        window->show();
        ASSERT_TRUE(WaitFor([&] { return EntryTexts().contains(QStringLiteral("请配置图文")); }));
        ASSERT_TRUE(WaitFor([&] { return h.wait.Shield() == nullptr; }));
    }
    QStringList EntryTexts() const {
        QStringList texts;
        for (const ListEntry& e : window->TransferList()->Model()->Entries()) texts << e.text;
        return texts;
    }
    // Counts visible dialogs only, so one that was rejected but not yet deleted no longer appears
    // in the result.
    static QList<TFrm_Srv_DBCfg*> OpenDialogs() {
        QList<TFrm_Srv_DBCfg*> dialogs;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = dynamic_cast<TFrm_Srv_DBCfg*>(w); d && d->isVisible()) dialogs << d;
        }
        return dialogs;
    }

    // Declared before the window and so destroyed after it: the window was built on the services
    // and the data module held here.
    UiHarness h;
    std::unique_ptr<TFrm_Main> window;
};

}  // namespace

TEST_F(MainWindowTest, LayoutMenusAndToolBar) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("澄枫映册助手1.5"));
    EXPECT_EQ(window->minimumSize(), QSize(880, 500));
    QStringList captions;
    // The window has not been shown yet, so no start has run and the switch, first in the bar,
    // still has its stopped caption.
    for (QToolButton* b : window->ToolButtons()) captions << b->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("已停止服务"), QStringLiteral("数据库配置"),
                                     QStringLiteral("图文配置"), QStringLiteral("重置图文"), QStringLiteral("退出")}));
    // Flattens the menus into one list, so a single comparison covers order, separators and
    // enabled state. A separator becomes "-" and a disabled item would get "(off)"; since the
    // expected text has no "(off)", every item must be enabled.
    QStringList items;
    for (QMenu* menu : window->MainMenus()) {
        items << menu->title();
        for (QAction* a : menu->actions()) {
            items << (a->isSeparator() ? QStringLiteral("-")
                                       : a->text() + (a->isEnabled() ? QString() : QStringLiteral("(off)")));
        }
    }
    EXPECT_EQ(items.join(u'|'),
              QStringLiteral("系统(&S)|数据库配置|图文配置|重置图文|-|开机启动|-|退出系统|"
                             "工具(&T)|备份日志|恢复日志|-|安装目录|错误日志|-|校验备份|找回图文|服务状态|-|"
                             "刷新电脑时间|"
                             "帮助(&H)|在线升级|-|官方网站|关于我们"));
    EXPECT_FALSE(window->Progress()->isVisible());
    EXPECT_TRUE(window->Status()->PanelText(0).startsWith(QStringLiteral("启动时间：")));
}

// The limit in force shows beside the other panels once the service has read the timetable,
// and goes again when the setting is emptied.
TEST_F(MainWindowTest, StatusBarShowsTheBandwidthLimitInForce) {
    const QLabel* panel = window->Status()->BandwidthPanel();
    EXPECT_TRUE(panel->isHidden()) << "no timetable yet";
    // Written before the first show, so that the automatic start finds it; the 300 in the setting
    // comes back as 300 KiB/s in the panel.
    WriteSettingText(h.values.programFolder, u"Transfer_Cfg", u"T_bandwidth_limit", QStringLiteral("00:00,300"));
    ShowAndWaitForStart();
    ASSERT_TRUE(WaitFor([&] { return panel->text() == QStringLiteral("限速 300 KiB/s"); }));
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(window->Status()->PanelText(3), QStringLiteral("状态：已启动服务"));

    // The service keeps running here: LoadSettings makes it take the emptied setting without a
    // restart.
    WriteSettingText(h.values.programFolder, u"Transfer_Cfg", u"T_bandwidth_limit", QString());
    window->Service().LoadSettings();
    ASSERT_TRUE(WaitFor([&] { return panel->isHidden(); }));
}

TEST_F(MainWindowTest, FirstShowStartsTheServiceOnceAndCommandsAreRefusedWhileItRuns) {
    ShowAndWaitForStart();
    EXPECT_TRUE(window->Service().Running());
    EXPECT_EQ(window->ServiceSwitch()->text(), QStringLiteral("已启动服务"));
    // New entries go to the top of the list, so the store reminder that ShowAndWaitForStart waits
    // for is the later of the two, and the database reminder is already below it.
    EXPECT_EQ(EntryTexts(), (QStringList{QStringLiteral("请配置图文"), QStringLiteral("请配置数据库")}));
    EXPECT_EQ(window->Status()->PanelText(3), QStringLiteral("状态：已启动服务"));

    window->hide();
    window->show();
    // A second start would add its entries later, from the event loop, so the loop runs for a
    // while before the count is checked.
    QTest::qWait(300);
    EXPECT_EQ(EntryTexts().size(), 2) << "showing again does not start the service again";

    // While the service runs, the command answers with the refusal text and opens nothing; the
    // same call is repeated below once the service has stopped.
    window->B_X_SjkpzClick();
    EXPECT_EQ(h.info.infos, QStringList{TFrm_Main::kRefusedWhileRunning});
    EXPECT_TRUE(OpenDialogs().isEmpty());

    QTest::mouseClick(window->ServiceSwitch(), Qt::LeftButton);
    // The stop goes on after the click has returned. Both the panel text and the overlay are
    // waited for, so the next command meets a stopped service.
    ASSERT_TRUE(WaitFor([&] { return window->Status()->PanelText(3) == QStringLiteral("状态：已停止服务"); }));
    ASSERT_TRUE(WaitFor([&] { return h.wait.Shield() == nullptr; }));
    EXPECT_EQ(window->ServiceSwitch()->text(), QStringLiteral("已停止服务"));
    window->B_X_SjkpzClick();
    // The command returns with its modal dialog still open, which is why the dialog can be
    // inspected and rejected from here.
    const QList<TFrm_Srv_DBCfg*> dialogs = OpenDialogs();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0]->Mode(), TFrm_Srv_DBCfg::kReconfigurationMode);
    EXPECT_TRUE(dialogs[0]->isModal());
    dialogs[0]->reject();
    EXPECT_TRUE(WaitFor([] { return OpenDialogs().isEmpty(); }));
}

TEST_F(MainWindowTest, SinkCallsFromAnotherThreadWaitForTheWindow) {
    ShowAndWaitForStart();
    ListEntry entry;
    entry.kind = EntryKind::Failure;
    entry.imageIndex = 8;
    entry.status = QStringLiteral("失败[3]");
    entry.text = QStringLiteral("网络异常(60秒后自动重试)[ftp服务器]");
    std::atomic<bool> returned{false};
    std::thread caller([&] {
        window->AddListEntry(entry);
        window->ProgressPanel(ProgressOp::Begin, 4);
        window->SetStoreCaption(QStringLiteral("[ftp服务器备份中...]"));
        returned = true;
    });
    // Each sink call blocks its thread until the window has done the work, so this thread must
    // keep processing events until the flag is set. Joining straight away would leave the two
    // threads waiting for each other.
    ASSERT_TRUE(WaitFor([&] { return returned.load(); }));
    caller.join();
    EXPECT_EQ(window->TransferList()->Model()->Entries().first().text, entry.text);
    EXPECT_TRUE(window->Progress()->isVisible());
    EXPECT_EQ(window->Progress()->StoreCaption()->text(), QStringLiteral("[ftp服务器备份中...]"));
    window->ProgressPanel(ProgressOp::ShowDetail, 0);
    // Part 2 of 5 with 2 << 20 of 5 << 20 bytes, which is the 2048K of 5120K in the text. These
    // values are only drawn for the screenshot; no expectation reads them.
    window->ShowPartProgress({QStringLiteral("2/5"), 2 << 20, 5 << 20, QStringLiteral("512K/s[2048K/5120K]耗时：4秒")});
    SaveScreenshot(*window, QStringLiteral("main_window.png"));

    // On the GUI thread the call runs at once instead of waiting for itself.
    window->SetStatusPanel(QStringLiteral("状态：已启动服务[运行中●]"));
    EXPECT_EQ(window->Status()->PanelText(3), QStringLiteral("状态：已启动服务[运行中●]"));
    window->ProgressPanel(ProgressOp::End, 0);
    EXPECT_FALSE(window->Progress()->isVisible());
}

TEST(GuiHandOverTest, ClosedHandOverReleasesWaitingAndLaterCallers) {
    GuiHandOver handOver;
    std::atomic<bool> ran{false};
    // Tells only that the call is about to be made; the sleep below gives it time to start
    // waiting. If it were slower still, it would become a call after Close, for which the same
    // outcome is expected.
    std::atomic<bool> posting{false};
    auto queued = std::async(std::launch::async, [&] {
        posting = true;
        handOver.Run([&] { ran = true; });
    });
    while (!posting) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // no events processed: the call waits
    handOver.Close();
    // The bounded wait turns a call that is not released into a failed expectation first; the
    // future of std::async would otherwise just block in its destructor.
    EXPECT_EQ(queued.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    auto later = std::async(std::launch::async, [&] { handOver.Run([&] { ran = true; }); });
    EXPECT_EQ(later.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Released means dropped: both calls come back, but the work handed over is not run, neither
    // the one already queued nor the later one.
    EXPECT_FALSE(ran.load());
}

TEST(GuiHandOverTest, ErrorsOfTheWindowWorkReachTheCaller) {
    GuiHandOver handOver;
    auto call = std::async(std::launch::async, [&] {
        try {
            handOver.Run([] { throw AppError(QStringLiteral("窗口出错")); });
        } catch (const AppError& e) {
            return e.Message();
        }
        // Reached only if no error arrived; the empty text then fails the comparison at the end.
        return QString();
    });
    // Asking with a zero timeout lets WaitFor process events in between. Calling get() at once
    // would block the very thread that has to run the work.
    ASSERT_TRUE(WaitFor([&] { return call.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(call.get(), QStringLiteral("窗口出错"));
}

TEST_F(MainWindowTest, WithoutATrayTheWindowStaysShownAndSaysSoOnce) {
    if (TrayIcon::Available()) GTEST_SKIP() << "this desktop has a notification area";
    EXPECT_EQ(window->Tray(), nullptr);
    // SetUp has already built the window, so the entry is in the log before the first show. The
    // same count at the end proves that neither showing nor closing adds another.
    EXPECT_EQ(h.ErrorLog().count(QStringLiteral("Ui_10001")), 1) << h.ErrorLog().toStdString();
    ShowAndWaitForStart();
    window->close();
    EXPECT_TRUE(window->isVisible()) << "closing never ends the program; without a tray the window stays";
    EXPECT_EQ(h.ErrorLog().count(QStringLiteral("Ui_10001")), 1);
}

TEST_F(MainWindowTest, FolderCommandsOpenExistingFoldersOnly) {
    // Only ErrorLog is created. The empty name stands for the program folder itself, and BakLog
    // stays missing, so of three commands two open a folder and one leaves a message.
    QDir(h.values.programFolder).mkpath(QStringLiteral("ErrorLog"));
    window->OpenFolderCommand(QStringLiteral("ErrorLog"));
    window->OpenFolderCommand(QString());
    window->OpenFolderCommand(QStringLiteral("BakLog"));
    ASSERT_EQ(h.shell.opened.size(), 2);
    EXPECT_EQ(h.shell.opened[0], QUrl::fromLocalFile(h.values.programFolder + QStringLiteral("/ErrorLog")));
    EXPECT_EQ(h.shell.opened[1], QUrl::fromLocalFile(h.values.programFolder));
    ASSERT_EQ(h.info.infos.size(), 1);
    EXPECT_TRUE(h.info.infos[0].startsWith(QStringLiteral("文件夹不存在："))) << "the command does not create it";
    EXPECT_FALSE(QDir(h.values.programFolder + QStringLiteral("/BakLog")).exists());
    window->WebSiteCommand();
    EXPECT_EQ(h.shell.opened.last(), QUrl(QStringLiteral("https://www.example.com")));
}

TEST_F(MainWindowTest, ExitAsksFirstThenStopsTheServiceAndQuits) {
    ShowAndWaitForStart();
    h.info.answer = false;
    window->ExitCommand();
    EXPECT_EQ(h.info.questions, QStringList{QStringLiteral("是否确定退出系统？")});
    EXPECT_FALSE(window->IsExiting());

    // IsExiting is true as soon as the question is answered with yes, while IsQuitting follows
    // only when the service has been stopped, so it has to be waited for.
    h.info.answer = true;
    window->ExitCommand();
    EXPECT_TRUE(window->IsExiting());
    ASSERT_TRUE(WaitFor([&] { return window->IsQuitting(); }));
    EXPECT_EQ(h.wait.Shield(), nullptr) << "the exit overlay is gone";
    EXPECT_FALSE(window->WorkerStillEnding());
}

// The question box runs the event loop: a second exit request (the tray's) can be asked and
// answered while the first question is still open. One exit runs; the process is not ended
// by a second exit thread.
TEST_F(MainWindowTest, ASecondExitAnsweredDuringTheFirstQuestionStartsNoSecondExit) {
    ShowAndWaitForStart();
    h.info.answer = true;
    int nested = 0;
    // The first question raises nested from 0 to 1 and asks for a second exit from inside; the
    // question of that exit finds 1 and goes no deeper. Both are answered with yes, which gives
    // two questions but one exit.
    h.info.onQuestion = [&](const QString&) {
        if (nested++ == 0) window->ExitCommand();
    };
    window->ExitCommand();
    EXPECT_EQ(h.info.questions.size(), 2);
    EXPECT_TRUE(window->IsExiting());
    ASSERT_TRUE(WaitFor([&] { return window->IsQuitting(); }));
    window.reset();  // joins the one exit thread
}

TEST(TrayIconTest, MenuItemNamesTheNextStepAndTheIconLeavesItAlone) {
    QWidget window;
    window.show();
    int exits = 0;
    TrayIcon tray(&window, QStringLiteral("澄枫映册助手1.5"), [&] { ++exits; });
    EXPECT_EQ(tray.Icon()->toolTip(), QStringLiteral("澄枫映册助手1.5"));
    EXPECT_EQ(tray.ToggleItem()->text(), QStringLiteral("显示窗口"));

    // A click on the item toggles the window and then names the opposite step: hidden leaves 显示窗口,
    // shown gives 隐藏窗口.
    tray.ToggleItemClicked();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(tray.ToggleItem()->text(), QStringLiteral("显示窗口"));
    tray.ToggleItemClicked();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(tray.ToggleItem()->text(), QStringLiteral("隐藏窗口"));

    tray.IconClicked();
    EXPECT_FALSE(window.isVisible());
    tray.IconClicked();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(tray.ToggleItem()->text(), QStringLiteral("隐藏窗口")) << "the icon does not rename the item";

    tray.ExitItem()->trigger();
    EXPECT_EQ(exits, 1);
}

// The system reports a double click as a click followed by a double click: the window is
// toggled once per click sequence, not twice.
TEST(TrayIconTest, ADoubleClickTogglesTheWindowOnce) {
    QWidget window;
    window.show();
    TrayIcon tray(&window, QStringLiteral("澄枫映册助手1.5"), [] {});
    // Every case starts from a shown window, so false means toggled once; a double click counted
    // twice would end at true again. Context and middle clicks leave the window as it is.
    const std::pair<QList<QSystemTrayIcon::ActivationReason>, bool> cases[] = {
        {{QSystemTrayIcon::Trigger}, false},
        {{QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick}, false},
        {{QSystemTrayIcon::Context}, true},
        {{QSystemTrayIcon::MiddleClick}, true},
    };
    for (const auto& [reasons, visibleAfter] : cases) {
        window.show();
        for (const QSystemTrayIcon::ActivationReason reason : reasons) emit tray.Icon()->activated(reason);
        EXPECT_EQ(window.isVisible(), visibleAfter) << reasons.size() << " " << reasons.first();
    }
}
