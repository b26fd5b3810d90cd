// The daily summary through the real worker on the FakeClock, its figures read from the
// account sets' aa_picfile in PostgreSQL by the program's own wiring, sent to the webhook
// recorder of the HTTPS fake: what it says for two account sets, once a day at its time, a
// late one marked as such, never twice after a restart.
#include <QSysInfo>

#include "app/NoticeServiceObserver.h"
#include "app/StatusSnapshot.h"
#include "app/SummarySources.h"
#include "logs/LogWriter.h"
#include "notice/NoticeCenter.h"
#include "notice/NoticeSettings.h"
#include "notice/ProgramIdentity.h"
#include "support/NoticePeers.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "verify/VerifyLastRun.h"

namespace {

const QDate kToday(2026, 6, 15);

class NoticeSummaryTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // No file in the backup folder: the pending rows stay pending, whatever the worker does.
        notices_.webhookUrl = robots_.WebhookUrl();
    }

    // The service over the account sets added, backing up to the FTP store and the netdisk.
    void Prepare() {
        ServiceSettings settings = FtpBackup();
        EnableBaidu(settings);
        WriteSettings(settings);
        SaveNoticeSettings(ProgramFolder(), notices_);
        userNames_ = {QStringLiteral("澄枫客户")};
        CreateService();
        fake_.ApplyTo(noticeSetup_);
    }

    // The notices as the program starts them, with its own sources of figures.
    void StartNotices() {
        center_ = std::make_unique<NoticeCenter>(ProgramFolder(), noticeSetup_, clock_, &log_,
                                                 [this] { return ProgramIdentity(*values_); });
        center_->SetSources(ProgramNoticeSources(*values_, setup_, Data(), log_));
        center_->Reload();
        observer_ = std::make_unique<NoticeServiceObserver>(*center_);
        Service().SetObserver(observer_.get());
    }

    // The program ends: the worker, then the notices.
    void StopAll() {
        SwitchOff();
        ASSERT_TRUE(center_->WaitUntilEmpty(30000));
        Service().SetObserver(nullptr);
        center_->Stop();
    }

    void TearDown() override {
        if (center_) center_->Stop();
        ServiceTest::TearDown();
    }

    QList<QJsonObject> Summaries() const {
        QList<QJsonObject> found;
        for (const QJsonObject& document : robots_.WebhookDocuments())
            if (document.value(u"event").toString() == QStringLiteral("daily_summary")) found.append(document);
        return found;
    }

    bool WaitForSummaries(qsizetype count) {
        return WaitUntil([&] { return Summaries().size() >= count; }, 30000);
    }

    HttpsFakeFixture fake_;
    RobotFake robots_{fake_};
    NoticeSettings notices_;
    SetupSettings noticeSetup_;
    LogWriter log_{ProgramFolder()};
    std::unique_ptr<NoticeCenter> center_;
    std::unique_ptr<NoticeServiceObserver> observer_;
};

// Account set 甲: two rows done yesterday (one at its first second, one at its last), rows
// done the day before and today that do not count, a backlog of two, one row failed for good
// and one with every attempt spent. Account set 乙: one row done yesterday and nothing else.
TEST_F(NoticeSummaryTest, SaysPerAccountSetWhatWasBackedUpWhatWaitsAndWhatWasGivenUp) {
    AddAccountSet(3, QStringLiteral("甲账套"),
                  {{.picfileid = 1,
                    .filename = QStringLiteral("a.jpg"),
                    .snd_state = 1,
                    .snd_times = 1,
                    .snd_date = QStringLiteral("2026-06-14 00:00:00")},
                   {.picfileid = 2,
                    .filename = QStringLiteral("b.jpg"),
                    .snd_state = 1,
                    .snd_times = 2,
                    .snd_date = QStringLiteral("2026-06-14 23:59:59")},
                   {.picfileid = 3,
                    .filename = QStringLiteral("c.jpg"),
                    .snd_state = 1,
                    .snd_times = 1,
                    .snd_date = QStringLiteral("2026-06-13 23:59:59")},
                   {.picfileid = 4,
                    .filename = QStringLiteral("d.jpg"),
                    .snd_state = 1,
                    .snd_times = 1,
                    .snd_date = QStringLiteral("2026-06-15 00:00:00")},
                   {.picfileid = 7, .filename = QStringLiteral("e.jpg"), .snd_state = 0, .snd_times = 1},
                   {.picfileid = 8, .filename = QStringLiteral("f.jpg")},
                   {.picfileid = 9,
                    .filename = QStringLiteral("g.jpg"),
                    .snd_state = 2,
                    .snd_times = 4,
                    .snd_date = QStringLiteral("2026-06-14 09:00:00")},
                   {.picfileid = 10, .filename = QStringLiteral("h.jpg"), .snd_state = 0, .snd_times = 4}});
    AddAccountSet(4, QStringLiteral("乙账套"),
                  {{.picfileid = 1,
                    .filename = QStringLiteral("x.jpg"),
                    .snd_state = 1,
                    .snd_times = 1,
                    .snd_date = QStringLiteral("2026-06-14 12:00:00")}});
    Prepare();
    clock_.SetWallTime(QDateTime(kToday, QTime(8, 29, 0)));
    StartNotices();
    SwitchOn();
    ASSERT_TRUE(WaitForSummaries(1));
    StopAll();

    const QList<QJsonObject> summaries = Summaries();
    ASSERT_EQ(summaries.size(), 1);
    const QJsonObject& summary = summaries[0];
    EXPECT_EQ(summary.value(u"level").toString(), QStringLiteral("problem"));
    EXPECT_EQ(summary.value(u"title").toString(),
              QStringLiteral("澄枫映册助手1.5：每日汇总（2026-06-14）：有1项需要处理"));
    EXPECT_EQ(summary.value(u"customer").toString(), QStringLiteral("澄枫客户"));
    EXPECT_EQ(summary.value(u"computer").toString(), QSysInfo::machineHostName());
    EXPECT_EQ(summary.value(u"counts").toObject().value(u"rows").toInt(), 2);
    const QString text = summary.value(u"text").toString();
    for (const QString& line : {
             QStringLiteral("账套“甲账套”：昨日备份2条（每条都已存到百度网盘、ftp服务器）；"
                            "待备份2条，最早一条（picfileid 7）本次汇总首次见到；已放弃2条"),
             QStringLiteral("账套“乙账套”：昨日备份1条（每条都已存到百度网盘、ftp服务器）；无待备份；已放弃0条"),
             QStringLiteral("最近一次备份校验：尚无记录"),
             QStringLiteral("需要处理：账套“甲账套”有2条已放弃"),
             QStringLiteral("客户：澄枫客户"),
         })
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\nin\n" << text.toStdString();
}

// Nothing given up, no backlog, the last verification without findings: one glance says so.
TEST_F(NoticeSummaryTest, AllIsWellWhenNothingWaitsNothingIsGivenUpAndTheLastVerificationFoundNothing) {
    AddAccountSet(3, QStringLiteral("甲账套"),
                  {{.picfileid = 1,
                    .filename = QStringLiteral("a.jpg"),
                    .snd_state = 1,
                    .snd_times = 1,
                    .snd_date = QStringLiteral("2026-06-14 10:00:00")}});
    Prepare();
    VerifyOutcome verified;
    verified.end = VerifyOutcome::End::Finished;
    verified.tally.rows = 1;
    verified.reportPath = ProgramFolder() + QStringLiteral("/reports/verify-20260614_220000.csv");
    VerifyLastRun::Of(verified, QDateTime(QDate(2026, 6, 14), QTime(22, 0))).Save(ProgramFolder(), log_);
    clock_.SetWallTime(QDateTime(kToday, QTime(8, 29, 50)));
    StartNotices();
    SwitchOn();
    ASSERT_TRUE(WaitForSummaries(1));
    StopAll();

    const QJsonObject summary = Summaries().value(0);
    EXPECT_EQ(summary.value(u"level").toString(), QStringLiteral("info"));
    EXPECT_EQ(summary.value(u"title").toString(), QStringLiteral("澄枫映册助手1.5：每日汇总（2026-06-14）：一切正常"));
    const QString text = summary.value(u"text").toString();
    EXPECT_TRUE(
        text.contains(QStringLiteral("最近一次备份校验：2026-06-14 22:00，备份校验完成：共校验1条已备份的图文")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("报告：verify-20260614_220000.csv"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("需要处理"))) << text.toStdString();
}

// The program was off at 08:30 and starts at 11:00: the summary goes at once and says it is
// late; it goes no second time that day, also not after a restart; a later morning's goes on
// time, and the row still first in the queue has waited at least a day by then.
TEST_F(NoticeSummaryTest, OnceADayALateOneSaysSoAndARestartDoesNotSendItAgain) {
    AddAccountSet(3, QStringLiteral("甲账套"), {{.picfileid = 5, .filename = QStringLiteral("a.jpg")}});
    Prepare();
    clock_.SetWallTime(QDateTime(kToday, QTime(11, 0)));
    StartNotices();
    SwitchOn();
    ASSERT_TRUE(WaitForSummaries(1));
    ASSERT_TRUE(WaitForFakeTime(20 * 60'000));
    StopAll();
    const QList<QJsonObject> first = Summaries();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].value(u"title").toString(),
              QStringLiteral("澄枫映册助手1.5：每日汇总（补发）（2026-06-14）：一切正常"));

    // The restart, later the same day.
    StartNotices();
    SwitchOn();
    const qint64 restartedAt = clock_.MonotonicMs() - kStartMs;
    ASSERT_TRUE(WaitForFakeTime(restartedAt + 10 * 60'000));
    SwitchOff();
    ASSERT_TRUE(center_->WaitUntilEmpty(30000));
    EXPECT_EQ(Summaries().size(), 1);
    SwitchOn();

    // Two mornings later, a minute before the time.
    clock_.SetWallTime(QDateTime(kToday.addDays(2), QTime(8, 29)));
    ASSERT_TRUE(WaitForSummaries(2));
    StopAll();
    const QList<QJsonObject> all = Summaries();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1].value(u"title").toString(),
              QStringLiteral("澄枫映册助手1.5：每日汇总（2026-06-16）：有1项需要处理"));
    const QString text = all[1].value(u"text").toString();
    EXPECT_TRUE(text.contains(QStringLiteral("待备份1条，最早一条（picfileid 5）已等待至少1天"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("账套“甲账套”的积压超过一天"))) << text.toStdString();
}

// The status tells the backlog as the last summary found it, and only while that is less than
// a day old.
TEST_F(NoticeSummaryTest, TheStatusTellsTheBacklogTheSummaryFoundForADay) {
    AddAccountSet(
        3, QStringLiteral("甲账套"),
        {{.picfileid = 5, .filename = QStringLiteral("a.jpg")}, {.picfileid = 6, .filename = QStringLiteral("b.jpg")}});
    Prepare();
    clock_.SetWallTime(QDateTime(kToday, QTime(8, 29, 0)));
    StartNotices();
    ServiceStatusDocument before;
    AddNoticeStatus(center_->Status(), clock_.WallTime(), before);
    EXPECT_FALSE(before.backlogAsOf.isValid());
    EXPECT_FALSE(before.summaryDay.isValid());
    SwitchOn();
    ASSERT_TRUE(WaitForSummaries(1));
    const NoticeStatus notices = center_->Status();
    StopAll();

    ServiceStatusDocument status;
    AddNoticeStatus(notices, clock_.WallTime(), status);
    EXPECT_EQ(status.summaryDay, kToday);
    EXPECT_EQ(status.backlogAsOf.date(), kToday);
    ASSERT_EQ(status.backlog.size(), 1);
    EXPECT_EQ(status.backlog[0].name, QStringLiteral("甲账套"));
    EXPECT_EQ(status.backlog[0].pending, 2);
    EXPECT_TRUE(status.backlog[0].oldestSince.isValid());
    EXPECT_TRUE(status.problems.isEmpty()) << status.problems.join(u'\n').toStdString();

    ServiceStatusDocument dayLater;
    AddNoticeStatus(notices, status.backlogAsOf.addSecs(24 * 3600), dayLater);
    EXPECT_FALSE(dayLater.backlogAsOf.isValid());
    EXPECT_TRUE(dayLater.backlog.isEmpty()) << "the figures of yesterday's summary are no longer news";
    EXPECT_EQ(dayLater.summaryDay, kToday);
}

}  // namespace
