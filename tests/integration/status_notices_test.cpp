// The notices' part of status.json as the service session writes it, on the FakeClock, with
// the webhook recorder of the HTTPS fake as the channel: a channel that cannot deliver for the
// outage time makes the status degraded and says why; its next delivery (after a restart of
// the service, from the backlog file) makes it well again.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <chrono>
#include <functional>
#include <thread>

#include "app/ServiceSession.h"
#include "app/StatusCommand.h"
#include "notice/NoticeSettings.h"
#include "platform/service_places.h"
#include "service/ServiceStatusDocument.h"
#include "support/FakeClock.h"
#include "support/NoticePeers.h"
#include "support/QtPrinters.h"

namespace {

// Waits in real time for something the delivery thread does.
bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 3000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class StatusNoticesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"data", "etc", "run"})
            ASSERT_TRUE(QDir().mkpath(root_.filePath(QString::fromLatin1(folder))));
        qputenv("YINGCE_SYSTEM_LOG", root_.filePath(QStringLiteral("system.log")).toUtf8());
        fake_.WriteSetupIni(places_.setupFolder);
        NoticeSettings notices;
        notices.webhookUrl = robots_.WebhookUrl() + QStringLiteral("?token=hook-secret");
        SaveNoticeSettings(places_.programFolder, notices);
        std::string why;
        lock_ = platform::AcquireServiceLock(places_.runtimeFolder.toStdString(), why);
        ASSERT_TRUE(lock_) << why;
    }
    void TearDown() override { qunsetenv("YINGCE_SYSTEM_LOG"); }

    std::optional<ServiceStatusDocument> Status() const {
        return ServiceStatusDocument::ReadFrom(ServiceStatusPath(places_.runtimeFolder));
    }
    std::optional<NoticeChannelHealth> Channel() const {
        const std::optional<ServiceStatusDocument> status = Status();
        if (!status || status->noticeChannels.size() != 1) return std::nullopt;
        return status->noticeChannels.first();
    }
    int StatusCommand(QString& text) const {
        QTextStream out(&text);
        return StatusCommand::Run(places_.runtimeFolder, out);
    }

    QTemporaryDir root_;
    ServicePlaces places_{root_.filePath(QStringLiteral("data")), root_.filePath(QStringLiteral("etc")),
                          root_.filePath(QStringLiteral("run"))};
    HttpsFakeFixture fake_;
    RobotFake robots_{fake_};
    FakeClock clock_;
    std::unique_ptr<platform::ServiceLock> lock_;
};

TEST_F(StatusNoticesTest, AChannelThatCannotDeliverForTheOutageTimeIsAProblemUntilItDelivers) {
    fake_.Fail({{QStringLiteral("route"), QStringLiteral("webhook")},
                {QStringLiteral("kind"), QStringLiteral("status")},
                {QStringLiteral("status"), 502},
                {QStringLiteral("times"), -1}});
    {
        ServiceSession session(places_, clock_);
        session.Begin();  // its start notice is refused at every attempt
        // The clock moved on by hand too: once the delivery is idle nothing else may sleep on it,
        // and the status file is written again only after its interval of the clock.
        ASSERT_TRUE(WaitFor([&] {
            clock_.AdvanceMs(100);
            session.KeepStatus();
            return Channel() && Channel()->lastFailure.contains(QStringLiteral("502")) && Channel()->pending == 0;
        })) << "the start notice used up its attempts";
        const QDateTime failingSince = Channel()->failingSince;
        EXPECT_TRUE(failingSince.isValid());
        EXPECT_FALSE(Channel()->lastDelivered.isValid());
        EXPECT_EQ(Channel()->name, QStringLiteral("Webhook"));
        EXPECT_EQ(Status()->State(), QStringLiteral("ok")) << "not yet for the outage time";

        clock_.AdvanceMs(30 * 60'000);
        session.KeepStatus();
        const ServiceStatusDocument status = *Status();
        ASSERT_EQ(status.problems.size(), 1);
        EXPECT_TRUE(status.problems.first().startsWith(QStringLiteral("通知渠道“Webhook”已连续")))
            << status.problems.first().toStdString();
        EXPECT_TRUE(status.problems.first().contains(QStringLiteral("502")));
        EXPECT_EQ(status.noticeChannels.first().failingSince, failingSince) << "since its first failure";
        EXPECT_FALSE(status.ToJson().contains("hook-secret")) << "a channel's address carries its token";
        QString text;
        EXPECT_EQ(StatusCommand(text), 1) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Webhook：上次送达 无，上次失败 "))) << text.toStdString();

        fake_.ClearFaults();
        session.End();  // the stop notice goes out
    }
    ASSERT_EQ(robots_.WebhookDocuments().size(), 6) << "five refused attempts, then the stop";

    ServiceSession restarted(places_, clock_);
    restarted.Begin();
    const std::optional<NoticeChannelHealth> channel = Channel();
    ASSERT_TRUE(channel);
    EXPECT_TRUE(channel->lastDelivered.isValid()) << "kept across the restart";
    EXPECT_FALSE(channel->failingSince.isValid());
    EXPECT_EQ(Status()->State(), QStringLiteral("ok")) << Status()->problems.join(u'\n').toStdString();
    QString text;
    EXPECT_EQ(StatusCommand(text), 0) << text.toStdString();
    restarted.End();
}

}  // namespace
