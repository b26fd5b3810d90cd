// The delivery of notices on the FakeClock against the robots and the webhook recorder of the
// HTTPS fake: a robot that answers "too fast", the minute's limit, attempts that run out and
// are counted into the next message, a restart with messages not yet delivered, the levels.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <thread>

#include "logs/LogWriter.h"
#include "notice/DingtalkRobot.h"
#include "notice/NoticeBacklog.h"
#include "notice/NoticeCenter.h"
#include "notice/NoticeDelivery.h"
#include "notice/NoticeEvents.h"
#include "notice/NoticeSettings.h"
#include "notice/WebhookChannel.h"
#include "support/FakeClock.h"
#include "support/NoticePeers.h"
#include "support/QtPrinters.h"

namespace {

constexpr int kBoundMs = 30000;

// Waits in real time for something the delivery thread does.
bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 3000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class NoticeDeliveryTest : public ::testing::Test {
protected:
    void SetUp() override { fake_.ApplyTo(setup_); }

    std::unique_ptr<NoticeChannel> Webhook(bool problemsOnly = false) {
        auto hook = std::make_unique<WebhookChannel>(setup_, robots_.WebhookUrl());
        hook->SetProblemsOnly(problemsOnly);
        return hook;
    }

    std::unique_ptr<NoticeDelivery> Delivery(NoticeChannelList channels, int maxPerMinute = 10) {
        NoticeDelivery::Limits limits;
        limits.maxPerMinute = maxPerMinute;
        auto delivery = std::make_unique<NoticeDelivery>(std::move(channels), clock_, BacklogPath(), &log_, limits);
        delivery->Start();
        return delivery;
    }

    static NoticeChannelList List(std::unique_ptr<NoticeChannel> channel) {
        NoticeChannelList list;
        list.push_back(std::move(channel));
        return list;
    }

    NoticeMessage Message(const QString& headline, bool problem = true) {
        NoticeMessage m;
        m.event = QStringLiteral("test");
        m.problem = problem;
        m.headline = headline;
        m.time = QStringLiteral("2027-01-03 08:00:00");
        m.identity = {QStringLiteral("澄枫映册助手1.5"), QStringLiteral("srv-01"), QStringLiteral("客户甲")};
        return m;
    }

    QStringList WebhookTitles() const {
        QStringList titles;
        for (const QJsonObject& d : robots_.WebhookDocuments()) titles << d.value(u"title").toString();
        return titles;
    }

    QString BacklogPath() const { return NoticeBacklogPath(dir_.path()); }
    void FailWebhook(int times) const {
        fake_.Fail({{QStringLiteral("route"), QStringLiteral("webhook")},
                    {QStringLiteral("kind"), QStringLiteral("status")},
                    {QStringLiteral("status"), 502},
                    {QStringLiteral("times"), times}});
    }

    HttpsFakeFixture fake_;
    RobotFake robots_{fake_};
    SetupSettings setup_;
    FakeClock clock_;
    QTemporaryDir dir_;
    LogWriter log_{dir_.path()};
};

// A robot that was flooded answers 130101 for a while: the messages wait a minute each time
// and all go, in order.
TEST_F(NoticeDeliveryTest, TooFastAnswerSendsTheMessageLaterAndLosesNothing) {
    const QString url = robots_.AddDingtalk(QStringLiteral("t1"), QStringLiteral("s1"), {}, 2);
    const qint64 start = clock_.MonotonicMs();
    auto delivery = Delivery(List(std::make_unique<DingtalkRobot>(setup_, url, QStringLiteral("s1"))));
    const QStringList headlines{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
    for (const QString& headline : headlines) delivery->Post(Message(headline));
    ASSERT_TRUE(delivery->WaitUntilEmpty(kBoundMs));
    const QJsonArray taken = robots_.DingtalkMessages();
    ASSERT_EQ(taken.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(taken[i].toObject().value(u"title").toString().endsWith(headlines[i]));
    EXPECT_GE(clock_.MonotonicMs() - start, 2 * NoticeDelivery::kSlowBackoffMs);
    EXPECT_TRUE(delivery->LastFailure(QStringLiteral("dingtalk")).contains(QStringLiteral("130101")));
}

// Ten a minute go at once; the eleventh and twelfth wait for the minute to pass.
TEST_F(NoticeDeliveryTest, AtMostMaxPerMinuteMessagesAMinute) {
    const qint64 start = clock_.MonotonicMs();
    auto delivery = Delivery(List(Webhook()), 10);
    for (int i = 1; i <= 10; ++i) delivery->Post(Message(QString::number(i)));
    ASSERT_TRUE(delivery->WaitUntilEmpty(kBoundMs));
    EXPECT_LT(clock_.MonotonicMs() - start, NoticeDelivery::kMinuteMs);
    for (int i = 11; i <= 12; ++i) delivery->Post(Message(QString::number(i)));
    ASSERT_TRUE(delivery->WaitUntilEmpty(kBoundMs));
    EXPECT_GE(clock_.MonotonicMs() - start, NoticeDelivery::kMinuteMs);
    EXPECT_EQ(robots_.WebhookDocuments().size(), 12);
}

// Five failed attempts (back-off 30 s, 1, 2, 4 min) give a message up; the next one that goes
// out says so and names it.
TEST_F(NoticeDeliveryTest, AMessageGivenUpIsCountedIntoTheNext) {
    FailWebhook(5);
    auto delivery = Delivery(List(Webhook()));
    delivery->Post(Message(QStringLiteral("第一条")));
    ASSERT_TRUE(delivery->WaitUntilEmpty(kBoundMs));
    EXPECT_TRUE(delivery->LastFailure(QStringLiteral("webhook")).contains(QStringLiteral("502")));
    delivery->Post(Message(QStringLiteral("第二条")));
    ASSERT_TRUE(delivery->WaitUntilEmpty(kBoundMs));
    const QList<QJsonObject> documents = robots_.WebhookDocuments();
    ASSERT_EQ(documents.size(), 6);  // five refused attempts, then the second message
    const QJsonObject last = documents.last();
    EXPECT_TRUE(last.value(u"title").toString().endsWith(QStringLiteral("第二条")));
    EXPECT_EQ(last.value(u"counts").toObject().value(u"undelivered").toInt(), 1);
    EXPECT_TRUE(last.value(u"text").toString().contains(QStringLiteral("此前另有1条通知未能送达")));
    EXPECT_TRUE(last.value(u"text").toString().contains(QStringLiteral("第一条")));
}

// Messages still queued when the program ends stay in the backlog file and go out after the
// next start, in order.
TEST_F(NoticeDeliveryTest, MessagesNotDeliveredBeforeAStopGoAfterTheRestart) {
    FailWebhook(-1);
    // Each second of the back-off takes a little real time, so the stop comes long before the
    // messages could run out of attempts, however slowly this thread is scheduled.
    clock_.SetSleepHook([](qint64) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    auto first = Delivery(List(Webhook()));
    first->Post(Message(QStringLiteral("甲")));
    first->Post(Message(QStringLiteral("乙")));
    ASSERT_TRUE(WaitFor([&] { return !first->LastFailure(QStringLiteral("webhook")).isEmpty(); }));
    first->Stop();
    first.reset();
    QString error;
    EXPECT_EQ(LoadNoticeBacklog(BacklogPath(), &error).value(QStringLiteral("webhook")).pending.size(), 2)
        << error.toStdString();
    clock_.SetSleepHook({});
    fake_.ClearFaults();
    fake_.Reset();
    auto second = Delivery(List(Webhook()));
    ASSERT_TRUE(second->WaitUntilEmpty(kBoundMs));
    EXPECT_EQ(WebhookTitles(),
              (QStringList{QStringLiteral("澄枫映册助手1.5：甲"), QStringLiteral("澄枫映册助手1.5：乙")}));
    second->Stop();
    EXPECT_TRUE(LoadNoticeBacklog(BacklogPath(), &error).value(QStringLiteral("webhook")).pending.isEmpty());
}

// A channel set to problems only gets the outage and its end, not the program's start.
TEST_F(NoticeDeliveryTest, ProblemsOnlyChannelGetsNoStartMessage) {
    auto delivery = Delivery(List(Webhook(true)));
    NoticeEvents events(
        *delivery, clock_,
        [] {
            return NoticeIdentity{QStringLiteral("澄枫映册助手1.5"), {}, {}};
        },
        30);
    events.ProgramStarted();
    events.StoreFailed(QStringLiteral("钉盘"), true, QStringLiteral("网络异常"));
    clock_.AdvanceMs(45 * 60'000);
    events.Poll();
    events.StoreSucceeded(QStringLiteral("钉盘"));
    ASSERT_TRUE(delivery->WaitUntilEmpty(kBoundMs));
    EXPECT_EQ(WebhookTitles(), (QStringList{QStringLiteral("澄枫映册助手1.5：钉盘已连续45分钟无法上传：网络异常"),
                                            QStringLiteral("澄枫映册助手1.5：钉盘已恢复上传（此前连续45分钟失败）")}));
}

// A run that ended without its stop (killed, a power cut) is named by the next start, as a
// problem; a run that stopped leaves a plain start behind.
TEST_F(NoticeDeliveryTest, TheStartAfterARunThatDidNotStopSaysSo) {
    SaveNoticeSettings(dir_.path(), [&] {
        NoticeSettings s;
        s.webhookUrl = robots_.WebhookUrl();
        return s;
    }());
    const auto identity = [] { return NoticeIdentity{QStringLiteral("澄枫映册助手1.5"), {}, {}}; };
    const auto run = [&](bool stops) {
        NoticeCenter center(dir_.path(), setup_, clock_, &log_, identity);
        center.Reload();
        center.ProgramStarted();
        if (stops) center.ProgramStopped();
        ASSERT_TRUE(center.WaitUntilEmpty(kBoundMs));
    };
    run(false);  // ends without its stop
    run(true);
    run(true);
    const QList<QJsonObject> documents = robots_.WebhookDocuments();
    QStringList seen;
    for (const QJsonObject& d : documents) seen << d.value(u"level").toString() + u' ' + d.value(u"title").toString();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("info 澄枫映册助手1.5：程序已启动"),
                                 QStringLiteral("problem 澄枫映册助手1.5：程序已启动（上次未正常退出）"),
                                 QStringLiteral("info 澄枫映册助手1.5：程序已退出"),
                                 QStringLiteral("info 澄枫映册助手1.5：程序已启动"),
                                 QStringLiteral("info 澄枫映册助手1.5：程序已退出")}));
}

}  // namespace
