// The storage dialog in both forms: in the desktop form it reads and writes config.ini of its
// own process; in a window attached to the system's service it asks the service's host over
// the real channel, the service (a real transfer service over PostgreSQL) keeps its secrets in
// its own scope and shows them only as set, saves, verifies against the real FTP server and
// sends notice tests to the real HTTPS fake, and its rule holds whatever the window believed.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <optional>
#include <thread>
#include <vector>

#include "app/ChannelHost.h"
#include "channel/ChannelClient.h"
#include "config/SecretText.h"
#include "config/SettingsFile.h"
#include "notice/NoticeSettings.h"
#include "stores/ProbeFile.h"
#include "support/ChannelPeers.h"
#include "support/FtpServerFixture.h"
#include "support/HttpsFakeFixture.h"
#include "support/NoticePeers.h"
#include "support/SecretScopes.h"
#include "support/ServiceFixture.h"
#include "support/StoreLogins.h"
#include "ui/attached/AttachedStorage.h"
#include "ui/filecfg/NoticeTab.h"
#include "ui/filecfg/TFrm_Srv_FileCfg.h"
#include "ui/kit/GuiHandOver.h"
#include "ui/support/UiHarness.h"

namespace {

enum class Form { InProcess, Attached };

class FileCfgFormsTest : public ServiceTest, public ::testing::WithParamInterface<Form> {
public:
    void SetUp() override {
        ServiceTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        h.WriteSetupIni();
        h.setup.ftpPartPauseMs = setup_.ftpPartPauseMs = 0;
        fake.ApplyTo(h.setup);
        fake.ApplyTo(setup_);
        AddAccountSet(3, QStringLiteral("账套A"));
        if (Attached()) {
            service.emplace(ProgramFolder());  // the service's secrets are its own
        } else {
            h.values.programFolder = ProgramFolder();
        }
    }

    void TearDown() override {
        dialog.reset();
        handOver.Close();
        client.reset();  // a job still waiting for an answer gets one now
        for (std::thread& t : threads) t.join();
        if (host) host->Stop();
        ServiceTest::TearDown();
        service.reset();
    }

    bool Attached() const { return GetParam() == Form::Attached; }

    // The service as its role puts it together, and a window's client attached to it.
    void StartService() {
        CreateService({false, false, false});
        if (!Attached()) return;
        host = std::make_unique<ChannelHost>(place.Address(), std::string(), [](const QString&) {});
        ASSERT_TRUE(host->Listening()) << host->Error().toStdString();
        host->Serve(Service(), ProgramFolder());
        host->ServeStorage(*values_, setup_, log, nullptr);
        client = std::make_unique<ChannelClient>(ChannelClient::Options{place.Address(), {}, 50}, clientSink,
                                                 states.Listener());
        client->Start();
        ASSERT_TRUE(states.WaitForCount(ChannelState::Attached, 1));
    }

    TFrm_Srv_FileCfg& Open() {
        // The window's view of the switch: the desktop form's own service; an attached window
        // as last told, here still off.
        DialogJobs jobs{handOver, [this](std::function<void()> job) { threads.emplace_back(std::move(job)); },
                        [this] { return !Attached() && Service().Running(); }, sink};
        if (client) jobs.storage = std::make_shared<AttachedStorage>(*client);
        dialog = std::make_unique<TFrm_Srv_FileCfg>(h.services, jobs, nullptr);
        dialog->show();
        EXPECT_TRUE(WaitFor([&] { return !dialog->JobRunning(); }));
        return *dialog;
    }

    template <typename T = QLineEdit>
    T* Get(const char* name) {
        T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    void Click(const char* button) { QTest::mouseClick(Get<QPushButton>(button), Qt::LeftButton); }
    bool Answered() {
        return WaitFor([&] { return !h.info.infos.isEmpty(); }, 60000);
    }

    QString Stored(QStringView section, QStringView key) {
        return ReadSettingText(ProgramFolder(), section, key, QStringLiteral("<none>"));
    }
    // As the service (or the desktop form) opens it.
    QString Opened(QStringView section, QStringView key) {
        return ReadSecret(ProgramFolder(), section, key, log).value;
    }
    // The field of a stored secret: in clear in the desktop form, only "set" when attached.
    void ExpectSecretField(const char* edit, const QString& plain) {
        if (Attached()) {
            EXPECT_EQ(Get(edit)->text(), QString()) << edit;
            EXPECT_EQ(Get(edit)->placeholderText(), kKeptSecretText) << edit;
        } else {
            EXPECT_EQ(Get(edit)->text(), plain) << edit;
        }
    }
    // Saved as the service keeps it: with FTP from `server` and the DingTalk secret.
    void StoreFtpSettings(const FtpServerFixture& server) {
        ServiceSettings s = FtpBackup();
        ApplyFtpLogin(s, server, QStringLiteral("verify"));
        EnableDingtalk(s);
        WriteSettings(s);
    }

    UiHarness h;
    LogWriter log{ProgramFolder()};
    HttpsFakeFixture fake;
    RobotFake robots{fake};
    std::optional<ScopedServiceSecrets> service;
    GuiHandOver handOver;
    RecordingSink sink;
    std::vector<std::thread> threads;
    std::unique_ptr<TFrm_Srv_FileCfg> dialog;
    ChannelPlace place;
    std::unique_ptr<ChannelHost> host;
    RecordingSink clientSink;
    ClientStates states;
    std::unique_ptr<ChannelClient> client;
};

}  // namespace

TEST_P(FileCfgFormsTest, OpensWithTheStoredValuesAndSecretsOnlyAsSetWhenAttached) {
    FtpServerFixture server;
    StoreFtpSettings(server);
    StartService();
    Open();
    EXPECT_TRUE(Get<QCheckBox>("CheckBox4")->isChecked());
    EXPECT_EQ(Get("Edit5")->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Get("Edit8")->text(), QString::number(server.Port()));
    EXPECT_EQ(Get("Edit11")->text(), QStringLiteral("verify"));
    EXPECT_EQ(Get("Edit_BakPath")->text(), BakFolder());
    ExpectSecretField("Edit10", Opened(u"Ftp_Cfg", u"F_password"));
    ExpectSecretField("Edit18", QStringLiteral("secret"));
    EXPECT_NE(Get("Edit2")->placeholderText(), kKeptSecretText) << "no netdisk password is set";
    if (Attached()) {
        EXPECT_FALSE(QFile::exists(ConfigFilePath(h.values.programFolder))) << "the window reads no file";
        SaveScreenshot(*dialog, QStringLiteral("filecfg_attached.png"));
    }
}

// A save changes what was typed and keeps a set secret whose field stays empty; the service
// takes the file at once.
TEST_P(FileCfgFormsTest, SaveWritesTheFieldsKeepsASetSecretAndTheServiceTakesThem) {
    FtpServerFixture server;
    StoreFtpSettings(server);
    StartService();
    Open();
    Get("Edit5")->setText(QStringLiteral("ftp.example.test"));
    Get("Edit12")->setText(QStringLiteral("new-client"));
    Get("E_WebhookUrl")->setText(robots.WebhookUrl());
    Click("B_Save");
    ASSERT_TRUE(Answered());
    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("设置成功！")});
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Stored(u"Ftp_Cfg", u"F_host"), QStringLiteral("ftp.example.test"));
    EXPECT_EQ(Stored(u"Dingtalk_Cfg", u"D_clientid"), QStringLiteral("new-client"));
    EXPECT_EQ(Opened(u"Dingtalk_Cfg", u"D_clientsecret"), QStringLiteral("secret"));
    EXPECT_FALSE(Opened(u"Ftp_Cfg", u"F_password").isEmpty());
    EXPECT_TRUE(IsProtectedSecret(Stored(kNoticeSection, u"N_webhook_url")));
    EXPECT_EQ(LoadNoticeSettings(ProgramFolder(), &log).webhookUrl, robots.WebhookUrl());
    if (Attached()) {
        EXPECT_TRUE(Stored(u"Ftp_Cfg", u"F_password").startsWith(kServiceSecretMarker));
        EXPECT_EQ(Service().Settings().ftp.F_host, QStringLiteral("ftp.example.test")) << "the service took the file";
    }
}

// A secret that cannot be opened where it is used shows empty, asks to be typed again, and
// is not taken as set by the checks.
TEST_P(FileCfgFormsTest, ASecretThatDoesNotOpenWhereItIsUsedMustBeTypedAgain) {
    FtpServerFixture server;
    StoreFtpSettings(server);
    {
        // The other scope: the user's own for the service, the service's for the desktop form.
        std::optional<ScopedServiceSecrets> other;
        if (Attached())
            UseUserSecretScope();
        else
            other.emplace(ProgramFolder());
        WriteSecret(ProgramFolder(), u"Ftp_Cfg", u"F_password", QStringLiteral("elsewhere"));
    }
    if (Attached()) UseServiceSecretScope(ProgramFolder());
    const QString stored = Stored(u"Ftp_Cfg", u"F_password");
    StartService();
    Open();
    EXPECT_EQ(Get("Edit10")->text(), QString());
    EXPECT_EQ(Get("Edit10")->placeholderText(), kRetypeSecretText);
    Click("B_Save");
    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("密码不能为空，请重新输入！")});
    EXPECT_EQ(dialog->focusWidget(), Get("Edit10"));
    EXPECT_EQ(Stored(u"Ftp_Cfg", u"F_password"), stored) << "nothing written";
}

// The FTP store checked from the dialog's unsaved fields, with the stored password where the
// field is left as it opened; nothing of the fields is saved.
TEST_P(FileCfgFormsTest, VerificationRunsFromTheUnsavedFieldsWithTheStoredSecret) {
    FtpServerFixture server;
    ServiceSettings s = FtpBackup();
    ApplyFtpLogin(s, server, QStringLiteral("saved"));
    s.ftp.F_host = QStringLiteral("saved.example.test");
    WriteSettings(s);
    StartService();
    Open();
    Get("Edit5")->setText(QStringLiteral("127.0.0.1"));
    Get("Edit11")->setText(QStringLiteral("verify"));
    Click("B_VerifyFtp");
    ASSERT_TRUE(Answered());
    EXPECT_EQ(h.info.questions, QStringList{QStringLiteral("是否确定验证ftp服务器？")});
    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("验证成功！")});
    EXPECT_TRUE(QFile::exists(server.PathOf(QStringLiteral("verify/") + ProbeFile::FileName(StoreKind::Ftp, true))));
    EXPECT_EQ(Stored(u"Ftp_Cfg", u"F_host"), QStringLiteral("saved.example.test")) << "only Save writes the fields";
    // The caption reaches the window that shows the progress: the main window of this
    // process, or every window of the service.
    const RecordingSink& shown = Attached() ? clientSink : sink;
    EXPECT_TRUE(WaitFor([&] { return !shown.StoreCaptions().isEmpty(); }));
    EXPECT_EQ(shown.StoreCaptions(), QStringList{QStringLiteral("[ftp服务器备份中...]")});
    EXPECT_EQ(dialog->Changed(), 1);
    EXPECT_TRUE(dialog->isVisible());
}

// The transfers run: no verification and no save beside them. The attached window still
// believes them off; the service says no all the same.
TEST_P(FileCfgFormsTest, VerificationAndSaveAreRefusedWhileTheTransfersRun) {
    FtpServerFixture server;
    StoreFtpSettings(server);
    StartService();
    Open();
    SwitchOn();
    Click("B_VerifyFtp");
    ASSERT_TRUE(Answered());
    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("当前已开启服务，请先停止服务！")});
    EXPECT_FALSE(QFile::exists(server.PathOf(QStringLiteral("verify"))));
    if (Attached()) {
        // Only an attached window can be open while the transfers run: the desktop form's
        // dialog holds the window until it closes.
        h.info.infos.clear();
        Get("Edit5")->setText(QStringLiteral("ftp.example.test"));
        Click("B_Save");
        ASSERT_TRUE(Answered());
        EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("设置失败！详细信息：当前已开启服务，请先停止服务！")});
        EXPECT_EQ(Stored(u"Ftp_Cfg", u"F_host"), QStringLiteral("127.0.0.1"));
    }
    SwitchOff();
}

// 发送测试通知 with the tab's fields; the attached window never saw the stored address and
// leaves its field empty, which the service fills.
TEST_P(FileCfgFormsTest, NoticeTestSendsToTheStoredAddressAsTheFieldShowsIt) {
    {
        NoticeSettings notices;
        notices.webhookUrl = robots.WebhookUrl();
        SaveNoticeSettings(ProgramFolder(), notices);
    }
    StartService();
    Open();
    dialog->Pages()->setCurrentIndex(TFrm_Srv_FileCfg::kNoticeTab);
    ExpectSecretField("E_WebhookUrl", robots.WebhookUrl());
    Get<QPushButton>("B_TestWebhook")->click();
    ASSERT_TRUE(WaitFor([&] { return !dialog->Notices()->Testing(); }, 30000));
    EXPECT_TRUE(dialog->Notices()->AnswerText().startsWith(QStringLiteral("已发出：Webhook已接收（HTTP 200）")))
        << dialog->Notices()->AnswerText().toStdString();
    EXPECT_EQ(robots.WebhookDocuments().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(BothForms, FileCfgFormsTest, ::testing::Values(Form::InProcess, Form::Attached),
                         [](const ::testing::TestParamInfo<Form>& info) {
                             return info.param == Form::InProcess ? "InProcess" : "Attached";
                         });
