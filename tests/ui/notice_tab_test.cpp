// The tab 通知 of the storage dialog: it shows Notice_Cfg as config.ini holds it, its test
// buttons send a real message with the fields as typed and show the answer, and the dialog's
// save writes the channels (secrets protected) and makes the running notices take them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <thread>
#include <vector>

#include "config/IniFile.h"
#include "config/SecretText.h"
#include "config/SettingsFile.h"
#include "notice/NoticeCenter.h"
#include "notice/NoticeSettings.h"
#include "support/FakeClock.h"
#include "support/NoticePeers.h"
#include "support/RecordingSink.h"
#include "ui/filecfg/NoticeTab.h"
#include "ui/filecfg/TFrm_Srv_FileCfg.h"
#include "ui/kit/GuiHandOver.h"
#include "ui/support/UiHarness.h"

namespace {

// Opens the storage dialog against a local HTTPS fake, so the test buttons and the notices really
// send. The dialog's jobs run on threads of their own and reach the window through the hand-over,
// which makes the order in TearDown matter.
class NoticeTabTest : public ::testing::Test {
public:
    void SetUp() override {
        h.WriteSetupIni();
        fake_.ApplyTo(h.setup);
        // Comes back as the customer field of the webhook document, which the first test checks.
        h.values.customerName = QStringLiteral("测试客户");
    }

    void TearDown() override {
        // The order matters: the dialog goes first, then Close releases jobs still waiting for
        // this thread, and only then can they be joined. Joining before Close could wait forever
        // for a job that waits for us.
        dialog.reset();
        handOver.Close();
        for (std::thread& t : threads) t.join();
    }

    TFrm_Srv_FileCfg& Open() {
        DialogJobs jobs{handOver, [this](std::function<void()> job) { threads.emplace_back(std::move(job)); },
                        [] { return false; }, sink};
        dialog = std::make_unique<TFrm_Srv_FileCfg>(h.services, jobs, nullptr);
        dialog->show();
        dialog->Pages()->setCurrentIndex(TFrm_Srv_FileCfg::kNoticeTab);
        return *dialog;
    }

    // The name is the widget's object name and T must fit its class. A miss is recorded with the
    // name, so the log tells which widget was not found.
    template <typename T = QLineEdit>
    T* Get(const char* name) {
        T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QString Answer() { return Get<QPlainTextEdit>("M_NoticeAnswer")->toPlainText(); }

    // The click returns while the message is still being sent; false means that the test had not
    // ended after 30 seconds.
    bool TestAndWait(const char* button) {
        Get<QPushButton>(button)->click();
        return WaitFor([&] { return !dialog->Notices()->Testing(); }, 30000);
    }

    UiHarness h;
    HttpsFakeFixture fake_;
    RobotFake robots_{fake_};
    GuiHandOver handOver;
    RecordingSink sink;
    std::vector<std::thread> threads;
    std::unique_ptr<TFrm_Srv_FileCfg> dialog;
};

TEST_F(NoticeTabTest, ShowsTheChannelsAndTestsOneWithItsFieldsAsTyped) {
    // Written before Open, because the dialog reads the channels when it is built. The address is
    // stored as plain text here and is still shown; the save test below covers the protected form.
    const IniFile ini(ConfigFilePath(h.dir.path()));
    ini.WriteString(kNoticeSection, QStringLiteral("N_webhook_url"), robots_.WebhookUrl());
    ini.WriteString(kNoticeSection, QStringLiteral("N_mail_security"), kMailStartTls);
    ini.WriteString(kNoticeSection, QStringLiteral("N_wecom_level"), kLevelProblems);
    Open();
    EXPECT_EQ(dialog->Pages()->tabText(TFrm_Srv_FileCfg::kNoticeTab), QStringLiteral("通知"));
    EXPECT_EQ(Get("E_WebhookUrl")->text(), robots_.WebhookUrl());
    // The item data is compared, not the caption, because the data holds the value that config.ini
    // uses.
    EXPECT_EQ(Get<QComboBox>("C_MailSecurity")->currentData().toString(), kMailStartTls);
    EXPECT_EQ(Get<QComboBox>("C_WecomLevel")->currentData().toString(), kLevelProblems);
    EXPECT_FALSE(SaveScreenshot(*dialog, QStringLiteral("filecfg_notices.png")).isEmpty());

    ASSERT_TRUE(TestAndWait("B_TestWebhook"));
    EXPECT_TRUE(Answer().startsWith(QStringLiteral("已发出：Webhook已接收（HTTP 200）"))) << Answer().toStdString();
    ASSERT_EQ(robots_.WebhookDocuments().size(), 1);
    EXPECT_EQ(robots_.WebhookDocuments()[0].value(u"customer").toString(), QStringLiteral("测试客户"));

    // Typed, not saved: the robot refuses the key, and the box says why.
    Get("E_WecomUrl")->setText(fake_.BaseUrl() + QStringLiteral("/cgi-bin/webhook/send?key=wrong"));
    ASSERT_TRUE(TestAndWait("B_TestWecom"));
    EXPECT_TRUE(Answer().startsWith(QStringLiteral("未能发出：企业微信群机器人拒绝了消息：errcode 93000")))
        << Answer().toStdString();
    // No DingTalk field was filled in, so the button reports an incomplete channel and sends
    // nothing.
    ASSERT_TRUE(TestAndWait("B_TestDingtalk"));
    EXPECT_EQ(Answer(), QStringLiteral("此渠道尚未填写完整，没有发送。"));
}

TEST_F(NoticeTabTest, SaveWritesTheChannelsProtectedAndTheRunningNoticesTakeThem) {
    FakeClock clock;
    NoticeCenter center(h.dir.path(), h.setup, clock, &h.log, [] {
        return NoticeIdentity{QStringLiteral("澄枫映册助手1.5"), {}, {}};
    });
    // Loads the settings as they are before the save, so the webhook typed below can reach the
    // center only if saving makes it read them again.
    center.Reload();
    h.services.notices = &center;
    Open();
    // The save covers the whole dialog, so the storage fields are filled in as well, each edit
    // simply with its own object name.
    Get<QCheckBox>("CheckBox4")->setChecked(true);
    for (const char* edit : {"Edit5", "Edit9", "Edit10", "Edit11"}) Get(edit)->setText(QString::fromLatin1(edit));
    Get("Edit_BakPath")->setText(h.dir.path());
    Get("E_WebhookUrl")->setText(robots_.WebhookUrl());
    Get("E_DingtalkSecret")->setText(QStringLiteral("SECsaved"));
    QTest::mouseClick(Get<QPushButton>("B_Save"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !h.info.infos.isEmpty(); }, 30000));
    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("设置成功！")});

    const IniFile ini(ConfigFilePath(h.dir.path()));
    // The raw value in the file must be protected, while LoadNoticeSettings has to give back the
    // address exactly as typed.
    const QString storedUrl = ini.ReadString(kNoticeSection, QStringLiteral("N_webhook_url"), {});
    EXPECT_TRUE(IsProtectedSecret(storedUrl));
    EXPECT_TRUE(IsProtectedSecret(ini.ReadString(kNoticeSection, QStringLiteral("N_dingtalk_secret"), {})));
    EXPECT_EQ(LoadNoticeSettings(h.dir.path(), &h.log).webhookUrl, robots_.WebhookUrl());
    // Queues a real notice; its arrival at the fake shows that the running center now uses the
    // saved address.
    center.ProgramStarted();
    ASSERT_TRUE(center.WaitUntilEmpty(30000));
    ASSERT_EQ(robots_.WebhookDocuments().size(), 1);
    EXPECT_EQ(robots_.WebhookDocuments()[0].value(u"event").toString(), QStringLiteral("started"));
    // The center is local to this test while the services live on in the fixture, so the pointer
    // is withdrawn before the center goes away.
    h.services.notices = nullptr;
    center.Stop();
}

// The summary's time of day is shown as config.ini holds it and saved as set: a save of the
// dialog never puts it back to 08:30.
TEST_F(NoticeTabTest, TheDailySummarysTimeIsShownAndSavedAsSet) {
    // 21:15 differs from the 08:30 default, so a dialog that ignored the stored time would be
    // noticed.
    IniFile(ConfigFilePath(h.dir.path()))
        .WriteString(kNoticeSection, QStringLiteral("N_daily_at"), QStringLiteral("21:15"));
    Open();
    EXPECT_EQ(Get<QTimeEdit>("T_DailyAt")->time(), QTime(21, 15));
    Get<QCheckBox>("CheckBox4")->setChecked(true);
    for (const char* edit : {"Edit5", "Edit9", "Edit10", "Edit11"}) Get(edit)->setText(QString::fromLatin1(edit));
    Get("Edit_BakPath")->setText(h.dir.path());
    Get<QTimeEdit>("T_DailyAt")->setTime(QTime(7, 5));
    QTest::mouseClick(Get<QPushButton>("B_Save"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !h.info.infos.isEmpty(); }, 30000));
    EXPECT_EQ(h.info.infos, QStringList{QStringLiteral("设置成功！")});
    // Checked twice: the file must hold 07:05 with leading zeros, and the loader must turn that
    // text back into the same time.
    EXPECT_EQ(IniFile(ConfigFilePath(h.dir.path())).ReadString(kNoticeSection, QStringLiteral("N_daily_at"), {}),
              QStringLiteral("07:05"));
    EXPECT_EQ(LoadNoticeSettings(h.dir.path(), &h.log).DailyTime(), QTime(7, 5));
}

}  // namespace
