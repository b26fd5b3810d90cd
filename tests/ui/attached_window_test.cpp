// The main window attached to the system's service over the real channel: a test server
// stands in for the service, its sink's calls show in the window, the switch and the exit
// reach it as a window of the service makes them, and a lost service is said and found again.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QToolButton>

#include <QLabel>
#include "channel/ChannelServer.h"
#include "channel/ServiceRequests.h"
#include "config/SecretText.h"
#include "support/ChannelPeers.h"

#include "ui/dbcfg/TFrm_Srv_DBCfg.h"
#include "ui/filecfg/TFrm_Srv_FileCfg.h"
#include "ui/fileinit/TFrm_Srv_FileInit.h"
#include "ui/main/MainStatusBar.h"
#include "ui/main/ServiceLink.h"
#include "ui/main/TFrm_Main.h"
#include "ui/main/TransferListModel.h"
#include "ui/main/TransferListView.h"
#include "ui/support/UiHarness.h"

namespace {

ListEntry Entry(int number) {
    ListEntry e;
    e.status = QStringLiteral("成功[%1]").arg(number);
    e.category = QStringLiteral("备份");
    e.time = QStringLiteral("10:00:0%1").arg(number);
    e.accountSet = QStringLiteral("账套A");
    e.customName = QStringLiteral("合同");
    e.fileName = QStringLiteral("%1.jpg").arg(number);
    e.text = QStringLiteral("[ftp服务器/耗时：1秒]");
    return e;
}

class AttachedWindowTest : public ::testing::Test {
protected:
    void SetUp() override { StartService(); }

    void StartService() {
        std::string error;
        auto listener = platform::ListenOnChannel(place.Address(), {}, error);
        ASSERT_TRUE(listener) << error;
        service = std::make_unique<ChannelServer>(std::move(listener), requests, [](const QString&) {});
    }

    void OpenWindow() {
        window = std::make_unique<TFrm_Main>(h.services, ChannelClient::Options{place.Address(), {}, 50});
        window->show();
        ASSERT_TRUE(WaitFor([&] { return service->AttachedWindows() == 1; }));
    }

    // What the window asked, past the question every window asks when it attaches (which of
    // its user's secrets the service cannot open).
    QList<std::pair<QString, QJsonObject>> Asked() const {
        QList<std::pair<QString, QJsonObject>> asked = requests.Received();
        asked.removeIf([](const auto& r) { return r.first == ServiceRequest::kLockedSecrets; });
        return asked;
    }

    QStringList Statuses() const {
        QStringList statuses;
        for (const ListEntry& e : window->TransferList()->Model()->Entries()) statuses << e.status;
        return statuses;
    }

    UiHarness h;
    ChannelPlace place;
    RecordingRequests requests;
    std::unique_ptr<ChannelServer> service;
    std::unique_ptr<TFrm_Main> window;
};

TEST_F(AttachedWindowTest, ShowsTheServiceAndItsSwitchAsksTheService) {
    UiSink& sink = service->Sink();
    sink.SetServiceSwitch(QStringLiteral("已启动服务"), 0);
    sink.AddListEntry(Entry(1));  // before the window: brought up to date when it attaches
    OpenWindow();
    sink.SetStatusPanels(QStringLiteral("账套A"), QStringLiteral("服务运行中"));
    sink.AddListEntry(Entry(2));
    sink.SetGivenUpPanel(QStringLiteral("已放弃：1条"), QStringLiteral("请用重置图文"));
    ASSERT_TRUE(WaitFor([&] { return window->Status()->GivenUpPanel()->text() == QStringLiteral("已放弃：1条"); }));

    ASSERT_TRUE(WaitFor([&] { return Statuses().size() == 2; }));
    EXPECT_EQ(Statuses(), (QStringList{QStringLiteral("成功[2]"), QStringLiteral("成功[1]")}));  // newest first
    ASSERT_TRUE(WaitFor([&] { return window->Status()->PanelText(3) == QStringLiteral("服务运行中"); }));
    EXPECT_EQ(window->Status()->PanelText(2), QStringLiteral("账套A"));
    EXPECT_EQ(window->ServiceSwitch()->text(), QStringLiteral("已启动服务"));
    EXPECT_TRUE(window->Link().TransfersOn());
    EXPECT_FALSE(SaveScreenshot(*window, QStringLiteral("attached_window.png")).isEmpty());

    window->ServiceSwitch()->click();
    ASSERT_TRUE(WaitFor([&] { return Asked().size() == 1; }));
    EXPECT_EQ(Asked().first().first, QStringLiteral("switch"));
    EXPECT_EQ(Asked().first().second.value(QStringLiteral("on")), QJsonValue(false));
    // The caption is the service's to change: it follows the service's switch event.
    EXPECT_EQ(window->ServiceSwitch()->text(), QStringLiteral("已启动服务"));
    sink.SetServiceSwitch(QStringLiteral("已停止服务"), 1);
    ASSERT_TRUE(WaitFor([&] { return window->ServiceSwitch()->text() == QStringLiteral("已停止服务"); }));
    EXPECT_FALSE(window->Link().TransfersOn());
}

// What needs the service's own files or rights is refused in one sentence, nothing opened.
TEST_F(AttachedWindowTest, CommandsOfTheDesktopFormAreRefusedPlainly) {
    OpenWindow();
    window->OpenFolderCommand(QString());
    EXPECT_EQ(h.info.infos, QStringList(1, TFrm_Main::kNotThroughServiceText));
    EXPECT_TRUE(h.shell.opened.isEmpty());
    EXPECT_TRUE(h.clock.Times().isEmpty());
}

// 数据库配置 asks the service: refused while its transfers run; once they are off the dialog
// shows the service's saved login, its password only said to be set.
TEST_F(AttachedWindowTest, DatabaseDialogShowsTheServicesLogin) {
    service->Sink().SetServiceSwitch(QStringLiteral("已启动服务"), 0);
    OpenWindow();
    ASSERT_TRUE(WaitFor([&] { return window->Link().TransfersOn(); }));
    window->B_X_SjkpzClick();
    EXPECT_EQ(h.info.infos, QStringList{TFrm_Main::kRefusedWhileRunning});
    EXPECT_EQ(window->findChild<TFrm_Srv_DBCfg*>(), nullptr);

    service->Sink().SetServiceSwitch(QStringLiteral("已停止服务"), 1);
    ASSERT_TRUE(WaitFor([&] { return !window->Link().TransfersOn(); }));
    requests.answer = {true,
                       QString(),
                       {{QStringLiteral("server"), QStringLiteral("db-server")},
                        {QStringLiteral("database"), QStringLiteral("sysdb")},
                        {QStringLiteral("user"), QStringLiteral("sa")},
                        {QStringLiteral("passwordSet"), true},
                        {QStringLiteral("product"), 102}}};
    window->B_X_SjkpzClick();
    auto* dialog = window->findChild<TFrm_Srv_DBCfg*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitFor([&] { return dialog->ServerBox()->currentText() == QStringLiteral("db-server"); }));
    EXPECT_EQ(requests.Received().last().first, QStringLiteral("dbLogin"));
    EXPECT_EQ(dialog->UserBox()->text(), QStringLiteral("sa"));
    EXPECT_TRUE(dialog->PasswordBox()->text().isEmpty());
    EXPECT_EQ(dialog->PasswordBox()->placeholderText(), TFrm_Srv_DBCfg::kPasswordKeptText);
    ASSERT_TRUE(WaitFor([&] { return !dialog->IsConnecting(); }));
    dialog->close();
}

// 重置图文 asks the service: refused while the service's transfers run, and the dialog's list
// comes from the service once they are off.
TEST_F(AttachedWindowTest, ResetDialogAsksTheService) {
    service->Sink().SetServiceSwitch(QStringLiteral("已启动服务"), 0);
    OpenWindow();
    ASSERT_TRUE(WaitFor([&] { return window->Link().TransfersOn(); }));
    window->B_X_CshztsjClick();
    EXPECT_EQ(h.info.infos, QStringList{TFrm_Main::kRefusedWhileRunning});
    EXPECT_EQ(window->findChild<TFrm_Srv_FileInit*>(), nullptr);

    service->Sink().SetServiceSwitch(QStringLiteral("已停止服务"), 1);
    ASSERT_TRUE(WaitFor([&] { return !window->Link().TransfersOn(); }));
    requests.answer = {
        true,
        QString(),
        {{QStringLiteral("sets"),
          QJsonArray{QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("name"), QStringLiteral("总公司账套")}}}}}};
    window->B_X_CshztsjClick();
    auto* dialog = window->findChild<TFrm_Srv_FileInit*>();
    ASSERT_NE(dialog, nullptr);
    auto* sets = dialog->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    ASSERT_TRUE(WaitFor([&] { return sets->count() == 2; }));
    EXPECT_EQ(sets->itemText(1), QStringLiteral("总公司账套"));
    EXPECT_EQ(requests.Received().last().first, QStringLiteral("accountSets"));
    dialog->close();
}

// 图文配置 likewise: refused while the service's transfers run, and once they are off the
// dialog shows what the service answers, a set secret only as set.
TEST_F(AttachedWindowTest, StorageDialogAsksTheService) {
    service->Sink().SetServiceSwitch(QStringLiteral("已启动服务"), 0);
    OpenWindow();
    ASSERT_TRUE(WaitFor([&] { return window->Link().TransfersOn(); }));
    window->B_X_BfhfpzClick();
    EXPECT_EQ(h.info.infos, QStringList{TFrm_Main::kRefusedWhileRunning});
    EXPECT_EQ(window->findChild<TFrm_Srv_FileCfg*>(), nullptr);

    service->Sink().SetServiceSwitch(QStringLiteral("已停止服务"), 1);
    ASSERT_TRUE(WaitFor([&] { return !window->Link().TransfersOn(); }));
    requests.answer = {
        true,
        QString(),
        {{QStringLiteral("settings"),
          QJsonObject{{QStringLiteral("F_flag"), 1}, {QStringLiteral("F_host"), QStringLiteral("ftp.example.test")}}},
         {QStringLiteral("kept"), QJsonArray{QJsonObject{{QStringLiteral("section"), QStringLiteral("Ftp_Cfg")},
                                                         {QStringLiteral("key"), QStringLiteral("F_password")}}}}}};
    window->B_X_BfhfpzClick();
    auto* dialog = window->findChild<TFrm_Srv_FileCfg*>();
    ASSERT_NE(dialog, nullptr);
    auto* host = dialog->findChild<QLineEdit*>(QStringLiteral("Edit5"));
    ASSERT_TRUE(WaitFor([&] { return host->text() == QStringLiteral("ftp.example.test"); }));
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("Edit10"))->placeholderText(), kKeptSecretText);
    EXPECT_EQ(Asked().last().first, QStringLiteral("storageSettings"));
    dialog->close();
}

TEST_F(AttachedWindowTest, ServiceNotRunningYetIsSaidAndAttachedWhenItStarts) {
    service.reset();
    window = std::make_unique<TFrm_Main>(h.services, ChannelClient::Options{place.Address(), {}, 50});
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->Status()->PanelText(3) == ChannelClient::kNotRunningText; }));
    window->ServiceSwitch()->click();  // asked of nobody: said, not waited for
    ASSERT_TRUE(WaitFor([&] { return h.info.infos.size() == 1; }));
    EXPECT_TRUE(h.info.infos.first().startsWith(QStringLiteral("未连接到服务"))) << h.info.infos.first().toStdString();
    StartService();
    ASSERT_TRUE(WaitFor([&] { return service->AttachedWindows() == 1; }));
}

TEST_F(AttachedWindowTest, LostServiceIsSaidAndFoundAgain) {
    OpenWindow();
    service.reset();
    ASSERT_TRUE(WaitFor([&] { return window->Status()->PanelText(3) == ChannelClient::kLostText; }));
    StartService();
    ASSERT_TRUE(WaitFor([&] { return service->AttachedWindows() == 1; }));
    service->Sink().SetStatusPanels(QStringLiteral("账套B"), QStringLiteral("服务运行中"));
    service->Sink().AddListEntry(Entry(3));
    ASSERT_TRUE(WaitFor([&] { return Statuses().contains(QStringLiteral("成功[3]")); }));
    EXPECT_EQ(window->Status()->PanelText(3), QStringLiteral("服务运行中"));
}

// 退出系统 closes the window only: nothing is asked of the service, which goes on.
TEST_F(AttachedWindowTest, ExitClosesTheWindowAndLeavesTheServiceRunning) {
    service->Sink().SetServiceSwitch(QStringLiteral("已启动服务"), 0);
    OpenWindow();
    h.info.answer = true;
    window->ExitCommand();
    ASSERT_TRUE(WaitFor([&] { return window->IsQuitting(); }));
    EXPECT_TRUE(window->EndBackground().isEmpty());
    ASSERT_TRUE(WaitFor([&] { return service->AttachedWindows() == 0; }));
    EXPECT_TRUE(Asked().isEmpty());
}

}  // namespace
