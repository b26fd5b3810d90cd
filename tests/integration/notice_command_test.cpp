// YingceHelper --send-test-notice, the program itself started without a display from a program
// folder of its own: 2 with no channel, 0 when every channel took the test, 1 when one refused
// it (its reason printed).
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "notice/NoticeSettings.h"
#include "support/NoticePeers.h"

namespace {

// The program is copied into a temporary folder, next to the setup.ini that points it at the fake
// and the notice settings a test saves there. A run therefore depends on neither an installation
// nor its settings.
class NoticeCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake_.WriteSetupIni(dir_.path());
        // QFile::copy never overwrites, which is fine in a new folder. If it fails, the assertion
        // ends SetUp and the test body is not run.
        ASSERT_TRUE(QFile::copy(QStringLiteral(YINGCE_HELPER_EXE), Program()));
    }

    QString Program() const { return dir_.filePath(QStringLiteral("YingceHelper")); }

    struct Run {
        int code = -1;
        QString out;
        QString err;
    };

    // Runs the program once and returns its exit code and both outputs. The checks are EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    Run SendTestNotice() const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes too: it could select a platform that needs no display and so hide a
        // dependence on one.
        for (const QString& name :
             {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM")})
            environment.remove(name);
        process.setProcessEnvironment(environment);
        process.start(Program(), {QStringLiteral("--send-test-notice")});
        // This blocks the test's thread for up to 60 seconds, so the fake has to answer the
        // program without that thread's help.
        EXPECT_TRUE(process.waitForFinished(60000));
        // After a crash the exit code means nothing, so a normal end is checked first.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QTemporaryDir dir_;
    HttpsFakeFixture fake_;
    RobotFake robots_{fake_};
};

// The three runs share one folder and one fake, so settings and recorded messages carry over. Each
// run is a new process, and settings must be saved before it starts.
TEST_F(NoticeCommandTest, ExitCodeSaysWhetherEveryChannelTookTheTest) {
    const Run none = SendTestNotice();
    EXPECT_EQ(none.code, 2) << none.err.toStdString();

    NoticeSettings settings;
    settings.dingtalkUrl =
        robots_.AddDingtalk(QStringLiteral("t1"), QStringLiteral("sec"), {QStringLiteral("澄枫映册助手")});
    settings.dingtalkSecret = QStringLiteral("sec");
    settings.webhookUrl = robots_.WebhookUrl();
    SaveNoticeSettings(dir_.path(), settings);
    const Run all = SendTestNotice();
    EXPECT_EQ(all.code, 0) << all.out.toStdString() << all.err.toStdString();
    ASSERT_EQ(robots_.DingtalkMessages().size(), 1);
    EXPECT_TRUE(
        robots_.DingtalkMessages()[0].toObject().value(u"text").toString().contains(QStringLiteral("澄枫映册助手1.5")));
    ASSERT_EQ(robots_.WebhookDocuments().size(), 1);
    EXPECT_EQ(robots_.WebhookDocuments()[0].value(u"event").toString(), QStringLiteral("test"));

    // The key was never registered, so only this channel refuses; the DingTalk and webhook
    // addresses stay in the settings.
    settings.wecomUrl = fake_.BaseUrl() + QStringLiteral("/cgi-bin/webhook/send?key=unknown");
    SaveNoticeSettings(dir_.path(), settings);
    const Run refused = SendTestNotice();
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("企业微信群机器人"))) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("93000"))) << refused.err.toStdString();
    // One message from the second run and one from this one.
    EXPECT_EQ(robots_.DingtalkMessages().size(), 2);  // the others still got theirs
}

}  // namespace
