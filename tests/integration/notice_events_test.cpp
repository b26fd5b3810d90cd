// The notices of an account set's database that stays away (the real worker on the FakeClock
// against a PostgreSQL cluster of the test's own, which it stops and starts) and of a real
// verification that finds a copy missing on the FTP server. The webhook recorder of the HTTPS
// fake receives them.
#include <QFileInfo>

#include "app/NoticeServiceObserver.h"
#include "app/SummarySources.h"
#include "logs/LogWriter.h"
#include "notice/NoticeCenter.h"
#include "notice/NoticeSettings.h"
#include "notice/ProgramIdentity.h"
#include "support/ByteFiles.h"
#include "support/FaultWorkerGate.h"
#include "support/NoticePeers.h"
#include "support/PrivateClusterTest.h"
#include "support/QtPrinters.h"
#include "support/ServiceFixture.h"
#include "support/VerifyFixture.h"
#include "verify/VerifySummary.h"

namespace {

QList<QJsonObject> OfEvent(const QList<QJsonObject>& documents, const QString& event) {
    QList<QJsonObject> found;
    for (const QJsonObject& document : documents)
        if (document.value(u"event").toString() == event) found.append(document);
    return found;
}

class NoticeDatabaseTest : public PrivateClusterTest {
protected:
    void TearDown() override {
        gate_.Release();
        if (center_) center_->Stop();
        PrivateClusterTest::TearDown();
    }

    void StartNotices() {
        NoticeSettings notices;
        notices.webhookUrl = robots_.WebhookUrl();
        SaveNoticeSettings(ProgramFolder(), notices);
        fake_.ApplyTo(noticeSetup_);
        center_ = std::make_unique<NoticeCenter>(ProgramFolder(), noticeSetup_, clock_, &log_,
                                                 [this] { return ProgramIdentity(*values_); });
        center_->Reload();
        observer_ = std::make_unique<NoticeServiceObserver>(*center_);
        Service().SetObserver(observer_.get());
    }

    QList<QJsonObject> Documents(const QString& event) const { return OfEvent(robots_.WebhookDocuments(), event); }

    FaultWorkerGate gate_{clock_};
    HttpsFakeFixture fake_;
    RobotFake robots_{fake_};
    SetupSettings noticeSetup_;
    LogWriter log_{ProgramFolder()};
    std::unique_ptr<NoticeCenter> center_;
    std::unique_ptr<NoticeServiceObserver> observer_;
};

// The server goes down once the worker has read the account set; nothing is told for the
// first 29 minutes, then one message names the account set and the database's reason; once
// the server is back, the next pick's read tells the recovery once.
TEST_F(NoticeDatabaseTest, AnAccountSetsDatabaseAwayForTheOutageTimeIsToldOnceAndItsReturnOnce) {
    AddAccountSet(3, QStringLiteral("甲账套"));
    WriteSettings(FtpBackup());
    CreateService();
    StartNotices();
    gate_.HoldWhen([&] { return clock_.MonotonicMs() >= kStartMs + 10'000; });
    SwitchOn();
    ASSERT_TRUE(gate_.WaitHeld());
    cluster_->Stop();
    const qint64 downAt = clock_.MonotonicMs();
    gate_.HoldWhen([&] { return clock_.MonotonicMs() >= downAt + 29 * 60'000; });
    ASSERT_TRUE(gate_.WaitHeld());
    ASSERT_TRUE(center_->WaitUntilEmpty(30000));
    EXPECT_TRUE(Documents(QStringLiteral("database_away")).isEmpty());
    gate_.HoldWhen([&] { return !Documents(QStringLiteral("database_away")).isEmpty(); });
    ASSERT_TRUE(gate_.WaitHeld(60000));
    ASSERT_TRUE(cluster_->Start());
    gate_.Release();
    ASSERT_TRUE(WaitUntil([&] { return !Documents(QStringLiteral("database_back")).isEmpty(); }, 60000));
    SwitchOff();
    ASSERT_TRUE(center_->WaitUntilEmpty(30000));

    const QList<QJsonObject> away = Documents(QStringLiteral("database_away"));
    ASSERT_EQ(away.size(), 1);
    EXPECT_EQ(away[0].value(u"level").toString(), QStringLiteral("problem"));
    const QString title = away[0].value(u"title").toString();
    EXPECT_TRUE(title.startsWith(QStringLiteral("澄枫映册助手1.5：账套“甲账套”的数据库已连续3")))
        << title.toStdString();
    EXPECT_TRUE(title.contains(QStringLiteral("分钟无法访问："))) << title.toStdString();
    EXPECT_TRUE(title.contains(QStringLiteral("Connection refused"), Qt::CaseInsensitive)) << title.toStdString();
    const QList<QJsonObject> back = Documents(QStringLiteral("database_back"));
    ASSERT_EQ(back.size(), 1);
    EXPECT_TRUE(back[0].value(u"title").toString().contains(QStringLiteral("账套“甲账套”的数据库已恢复访问")))
        << back[0].value(u"title").toString().toStdString();
}

class NoticeVerificationTest : public VerifyTest {
protected:
    // The notices of a program beside the verification, reading its record.
    void StartNotices() {
        NoticeSettings notices;
        notices.webhookUrl = robots_.WebhookUrl();
        SaveNoticeSettings(ProgramFolder(), notices);
        Https().ApplyTo(noticeSetup_);
        if (center_) center_->Stop();
        center_ = std::make_unique<NoticeCenter>(ProgramFolder(), noticeSetup_, clock_, &log_, [] {
            return NoticeIdentity{QStringLiteral("澄枫映册助手1.5"), QStringLiteral("srv-01"), QStringLiteral("客户")};
        });
        center_->SetSources({.summaryFigures = {}, .lastVerification = LastVerificationSource(ProgramFolder())});
        center_->Reload();
    }

    // A pass of the worker a while after the last: the notices look at the record again.
    void NextPass() {
        clock_.AdvanceMs(60'000);
        center_->Poll();
        ASSERT_TRUE(center_->WaitUntilEmpty(30000));
    }

    void TearDown() override {
        if (center_) center_->Stop();
        VerifyTest::TearDown();
    }

    QList<QJsonObject> Told() { return OfEvent(robots_.WebhookDocuments(), QStringLiteral("verification_problems")); }

    FakeClock clock_;
    RobotFake robots_{Https()};
    SetupSettings noticeSetup_;
    LogWriter log_{ProgramFolder()};
    std::unique_ptr<NoticeCenter> center_;
};

// A verification that finds everything in place is no news; one that finds a copy missing on
// the FTP server is told once, with its headline and its report; a restart of the program does
// not tell it again.
TEST_F(NoticeVerificationTest, AVerificationThatFindsAMissingCopyIsToldOnceWithItsReport) {
    EnableStore(StoreKind::Ftp);
    AddAccountSet(
        {{1, QStringLiteral("a.jpg"), PatternBytes(100, 1)}, {2, QStringLiteral("b.jpg"), PatternBytes(80, 2)}});
    StartNotices();
    NextPass();
    ASSERT_TRUE(Verify().AllFine());
    NextPass();
    EXPECT_TRUE(Told().isEmpty());

    DeleteCopy(StoreKind::Ftp, QStringLiteral("b.jpg"));
    const VerifyOutcome outcome = Verify();
    ASSERT_FALSE(outcome.AllFine());
    NextPass();
    NextPass();
    StartNotices();
    NextPass();

    const QList<QJsonObject> told = Told();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].value(u"level").toString(), QStringLiteral("problem"));
    EXPECT_EQ(told[0].value(u"title").toString(), QStringLiteral("澄枫映册助手1.5：备份校验发现问题"));
    const QString text = told[0].value(u"text").toString();
    EXPECT_TRUE(text.contains(VerifySummary::Headline(outcome))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1条的备份有问题或无法校验"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("校验报告：") + QFileInfo(outcome.reportPath).fileName()))
        << text.toStdString();
}

}  // namespace
