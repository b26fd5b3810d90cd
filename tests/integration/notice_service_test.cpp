// Notices through the real worker on the FakeClock: rows it gives up reach every channel as
// one message naming them, a store failing for the outage time is told once and its recovery
// once. The channels are the DingTalk robot (signed, with a keyword) and the webhook recorder
// of the HTTPS fake, set in config.ini's Notice_Cfg as the dialog saves them.
#include <QDir>

#include "app/NoticeServiceObserver.h"
#include "logs/LogWriter.h"
#include "notice/NoticeCenter.h"
#include "notice/NoticeHeartbeat.h"
#include "notice/NoticeSettings.h"
#include "notice/ProgramIdentity.h"
#include "support/NoticePeers.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "transfer/StatusTexts.h"

namespace {

class NoticeServiceTest : public ServiceTest {
protected:
    void StartNotices() {
        NoticeSettings notices;
        notices.dingtalkUrl =
            robots_.AddDingtalk(QStringLiteral("t1"), QStringLiteral("s1"), {QStringLiteral("澄枫映册助手")});
        notices.dingtalkSecret = QStringLiteral("s1");
        notices.webhookUrl = robots_.WebhookUrl();
        notices.heartbeatUrl = fake_.BaseUrl() + QStringLiteral("/beat/srv-01");
        SaveNoticeSettings(ProgramFolder(), notices);
        fake_.ApplyTo(noticeSetup_);
        center_ = std::make_unique<NoticeCenter>(ProgramFolder(), noticeSetup_, clock_, &log_,
                                                 [this] { return ProgramIdentity(*values_); });
        center_->Reload();
        observer_ = std::make_unique<NoticeServiceObserver>(*center_);
        Service().SetObserver(observer_.get());
    }

    void TearDown() override {
        if (center_) center_->Stop();
        ServiceTest::TearDown();
    }

    QList<QJsonObject> Documents() const { return robots_.WebhookDocuments(); }

    HttpsFakeFixture fake_;
    RobotFake robots_{fake_};
    SetupSettings noticeSetup_;
    LogWriter log_{ProgramFolder()};
    std::unique_ptr<NoticeCenter> center_;
    std::unique_ptr<NoticeServiceObserver> observer_;
};

// Rows 1 and 2 have no files and are given up at their picks: one message per channel a
// minute later names both. Row 3 is refused four times and given up inside the ten minutes
// after that message: the next one, ten minutes later, names it with the store's own words.
TEST_F(NoticeServiceTest, RowsGivenUpGoAsOneMessagePerChannelNamingThem) {
    AddAccountSet(3, QStringLiteral("甲账套"),
                  {{.picfileid = 1, .filename = QStringLiteral("gone1.jpg"), .username = QStringLiteral("合影一")},
                   {.picfileid = 2, .filename = QStringLiteral("gone2.jpg"), .username = QStringLiteral("合影二")},
                   {.picfileid = 3, .filename = QStringLiteral("a.jpg"), .username = QStringLiteral("合影三")}});
    BakFile(QStringLiteral("a.jpg"));
    setup_.missingAfterMinutes = 0;  // the rows missing here are given up at first sight
    WriteSettings(FtpBackup());
    CreateService();
    StartNotices();
    Store(StoreKind::Ftp)
        .SetBehaviour(ScriptedStore::Returns(ScriptedStore::Refused(QStringLiteral("序号1：550 Permission denied."))));
    SwitchOn();
    ASSERT_TRUE(WaitUntil([&] { return sink_.GivenUpPanels().size() == 3; }));
    EXPECT_LT(clock_.MonotonicMs() - kStartMs, 10 * 60'000);
    ASSERT_TRUE(WaitForFakeTime(13 * 60'000));
    SwitchOff();
    ASSERT_TRUE(center_->WaitUntilEmpty(30000));

    const QList<QJsonObject> documents = Documents();
    ASSERT_EQ(documents.size(), 2);
    EXPECT_EQ(documents[0].value(u"event").toString(), QStringLiteral("rows_given_up"));
    EXPECT_EQ(documents[0].value(u"counts").toObject().value(u"rows").toInt(), 2);
    EXPECT_EQ(documents[1].value(u"counts").toObject().value(u"rows").toInt(), 1);
    const QJsonArray robot = robots_.DingtalkMessages();
    ASSERT_EQ(robot.size(), 2);
    for (const QString& text :
         {documents[0].value(u"text").toString(), robot[0].toObject().value(u"text").toString()}) {
        for (const QString& part : {QStringLiteral("有2条图文已放弃重试"), QStringLiteral("甲账套"),
                                    QStringLiteral("合影一"), QStringLiteral("gone1.jpg"), QStringLiteral("gone2.jpg"),
                                    QStringLiteral("本地图文不存在"), QStringLiteral("澄枫映册助手1.5")})
            EXPECT_TRUE(text.contains(part)) << part.toStdString() << " in " << text.toStdString();
    }
    const QString second = documents[1].value(u"text").toString();
    EXPECT_TRUE(second.contains(QStringLiteral("合影三"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("原因：ftp服务器：序号1：550 Permission denied.")))
        << second.toStdString();
    EXPECT_FALSE(second.contains(QStringLiteral("自动重试"))) << second.toStdString();
}

TEST_F(NoticeServiceTest, AStoreFailingThirtyMinutesIsToldOnceAndItsRecoveryOnce) {
    AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    BakFile(QStringLiteral("a.jpg"));
    WriteSettings(FtpBackup());
    CreateService();
    StartNotices();
    std::atomic<bool> lineDown{true};
    Store(StoreKind::Ftp).SetBehaviour([&](ScriptedStore&, const ScriptedStore::Call&) {
        if (lineDown)
            return ScriptedStore::Failure(OutcomeKind::Network, QStringLiteral("序号1：Socket Error # 110 连接超时"));
        return EntryResult::Done();
    });
    SwitchOn();
    ASSERT_TRUE(WaitForFakeTime(29 * 60'000));
    EXPECT_TRUE(Documents().isEmpty());
    ASSERT_TRUE(WaitForFakeTime(40 * 60'000));
    ASSERT_TRUE(WaitUntil([&] { return Documents().size() == 1; }));
    lineDown = false;
    ASSERT_TRUE(WaitUntil([&] { return TextsOfKind(EntryKind::Success).size() == 1; }));
    ASSERT_TRUE(WaitForFakeTime(45 * 60'000));
    SwitchOff();
    ASSERT_TRUE(center_->WaitUntilEmpty(30000));

    const QList<QJsonObject> documents = Documents();
    ASSERT_EQ(documents.size(), 2);
    EXPECT_EQ(documents[0].value(u"event").toString(), QStringLiteral("store_outage"));
    const QString outage = documents[0].value(u"title").toString();
    EXPECT_TRUE(outage.startsWith(QStringLiteral("澄枫映册助手1.5：ftp服务器已连续3"))) << outage.toStdString();
    EXPECT_TRUE(outage.contains(QStringLiteral("分钟无法上传：序号1：Socket Error # 110 连接超时")))
        << outage.toStdString();
    EXPECT_EQ(documents[1].value(u"event").toString(), QStringLiteral("store_recovered"));
    EXPECT_TRUE(documents[1].value(u"title").toString().contains(QStringLiteral("ftp服务器已恢复上传")));
    EXPECT_EQ(robots_.DingtalkMessages().size(), 2);
}

// The backup folder away (a share not there) for the outage time is told once, with the
// folder, and its return once.
TEST_F(NoticeServiceTest, ABackupFolderAwayIsToldOnceAndItsReturnOnce) {
    AddAccountSet(3, QStringLiteral("A"), {{.picfileid = 1, .filename = QStringLiteral("a.jpg")}});
    WriteSettings(FtpBackup());
    ASSERT_TRUE(QDir(BakFolder()).removeRecursively());  // the share is away
    CreateService();
    StartNotices();
    Store(StoreKind::Ftp).SetBehaviour(ScriptedStore::Returns(EntryResult::Done()));
    SwitchOn();
    ASSERT_TRUE(WaitForFakeTime(29 * 60'000));
    EXPECT_TRUE(Documents().isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return Documents().size() == 1; }));
    ASSERT_TRUE(QDir().mkpath(BakFolder()));
    BakFile(QStringLiteral("a.jpg"));
    ASSERT_TRUE(WaitUntil([&] { return TextsOfKind(EntryKind::Success).size() == 1; }));
    SwitchOff();
    ASSERT_TRUE(center_->WaitUntilEmpty(30000));

    const QList<QJsonObject> documents = Documents();
    ASSERT_EQ(documents.size(), 2);
    EXPECT_EQ(documents[0].value(u"event").toString(), QStringLiteral("folder_away"));
    const QString away = documents[0].value(u"title").toString();
    EXPECT_TRUE(away.startsWith(QStringLiteral("澄枫映册助手1.5：备份文件夹已连续3"))) << away.toStdString();
    EXPECT_TRUE(away.endsWith(QStringLiteral("分钟无法访问：") + BakFolder())) << away.toStdString();
    EXPECT_EQ(documents[1].value(u"event").toString(), QStringLiteral("folder_back"));
    EXPECT_TRUE(documents[1].value(u"title").toString().contains(QStringLiteral("备份文件夹已恢复访问")));
}

// The heartbeat goes every five minutes of the clock while the worker runs: one at its first
// pass, then one for every five minutes that passed before the switch went off.
TEST_F(NoticeServiceTest, HeartbeatEveryFiveMinutesWhileTheWorkerRuns) {
    AddAccountSet(3, QStringLiteral("A"));
    WriteSettings(FtpBackup());
    CreateService();
    StartNotices();
    SwitchOn();
    ASSERT_TRUE(WaitForFakeTime(16 * 60'000));
    SwitchOff();
    const qint64 ran = clock_.MonotonicMs() - kStartMs;
    const qsizetype expected = ran / NoticeHeartbeat::kIntervalMs + 1;
    const auto beats = [&] { return fake_.Requests(QStringLiteral("heartbeat")).size(); };
    // A pass comes every few seconds of the clock, so the last interval may end just after the stop.
    ASSERT_TRUE(WaitUntil([&] { return beats() >= expected - 1; })) << beats() << " after " << ran << " ms";
    EXPECT_LE(beats(), expected);
    EXPECT_EQ(fake_.Requests(QStringLiteral("heartbeat"))[0].toObject().value(u"path").toString(),
              QStringLiteral("/beat/srv-01"));
    EXPECT_TRUE(center_->LastFailure(kHeartbeatKey).isEmpty());
}

}  // namespace
