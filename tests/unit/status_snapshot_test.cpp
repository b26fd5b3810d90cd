// What the notices add to the status, and when it makes the status degraded: a channel that
// has not delivered for the outage time, a row waiting for more than a day as the last
// summary found it, a verification that found problems. And the document keeps all of it
// through status.json.
#include <gtest/gtest.h>

#include "app/StatusSnapshot.h"
#include "support/QtPrinters.h"

namespace {

// The time handed to AddNoticeStatus; the other times are counted from it, so no result depends on
// the real clock.
const QDateTime kNow(QDate(2027, 1, 3), QTime(12, 0));

// The common start of the cases: an outage time of 45 minutes and nothing to complain about yet.
// Each case adds one thing, so a problem that shows up can only come from that.
NoticeStatus Notices() {
    NoticeStatus notices;
    notices.outageMinutes = 45;
    notices.summaryDay = QDate(2027, 1, 3);
    return notices;
}

// A channel failing since `minutes` before kNow, with 3 notices pending. The outage is counted
// from that time, not from the last delivery a day ago. The failure text starts with its own time,
// which the expected problem leaves out.
NoticeChannelStatus FailingChannel(qint64 minutes) {
    return {QStringLiteral("dingtalk"),
            QStringLiteral("钉钉群机器人"),
            kNow.addDays(-1),
            QStringLiteral("2027-01-03 11:59:00 钉钉机器人拒绝了消息（310000 关键词不匹配）"),
            kNow.addSecs(-minutes * 60),
            3};
}

// One account set with 4 rows pending, the oldest waiting since `waitedHours` before kNow, not
// before the summary was sent.
SummaryFigures Figures(qint64 waitedHours) {
    SummaryFigures figures;
    SummaryAccountSet accountSet;
    accountSet.name = QStringLiteral("总账");
    accountSet.pending = 4;
    accountSet.oldestSince = kNow.addSecs(-waitedHours * 3600);
    figures.accountSets = {accountSet};
    return figures;
}

TEST(StatusSnapshotTest, WhatOfTheNoticesMakesTheStatusDegraded) {
    struct Case {
        const char* what;
        std::function<void(NoticeStatus&)> prepare;
        QString problem;  // empty: none
    };
    // The outage limit includes its own minute: 44 gives nothing, 45 gives the problem.
    const QList<Case> cases{
        {"all delivers",
         [](NoticeStatus& n) {
             // The old failure text stays while the time since when it fails is cleared: the text
             // alone must not count as an outage.
             n.channels = {FailingChannel(0)};
             n.channels[0].failingSince = {};
         },
         {}},
        {"a channel failing for less than the outage time",
         [](NoticeStatus& n) { n.channels = {FailingChannel(44)}; },
         {}},
        {"a channel failing for the outage time", [](NoticeStatus& n) { n.channels = {FailingChannel(45)}; },
         QStringLiteral("通知渠道“钉钉群机器人”已连续45分钟无法送达：钉钉机器人拒绝了消息（310000 关键词不匹配）")},
        {"a row the summary found waiting for a day",
         [](NoticeStatus& n) {
             // 25 hours of waiting in a summary sent an hour ago: past one day, and the figures
             // are fresh enough to be believed.
             n.summaryFigures = Figures(25);
             n.summarySent = kNow.addSecs(-3600);
         },
         QStringLiteral("账套总账最早的待传图文已等待超过1天（4条待传）")},
        {"a row waiting for a day in a summary of yesterday",
         [](NoticeStatus& n) {
             // The row is older still (49 hours), but the summary went out 25 hours ago. Its
             // figures may be long out of date, so they raise no problem.
             n.summaryFigures = Figures(49);
             n.summarySent = kNow.addSecs(-25 * 3600);
         },
         {}},
        {"a verification that found problems",
         [](NoticeStatus& n) {
             // The problem quotes both the result and the name of the report; the next case
             // differs in the flag for problems found, which is what decides.
             n.verification = VerificationNote{kNow.addDays(-1), true, true, QStringLiteral("2条的备份缺失"),
                                               QStringLiteral("校验报告_20270102.html")};
         },
         QStringLiteral("上次校验发现问题：2条的备份缺失（报告校验报告_20270102.html）")},
        {"a verification that found none",
         [](NoticeStatus& n) {
             n.verification = VerificationNote{kNow.addDays(-1), true, false, QStringLiteral("没有发现问题"), {}};
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoticeStatus notices = Notices();
        c.prepare(notices);
        ServiceStatusDocument status;
        AddNoticeStatus(notices, kNow, status);
        // Compares the whole list, so a second, unexpected problem fails the case too.
        EXPECT_EQ(status.problems, c.problem.isEmpty() ? QStringList() : QStringList{c.problem});
    }
}

// Every field the notices add comes back from the file as it was written.
TEST(StatusSnapshotTest, TheDocumentKeepsTheNoticesPartThroughItsJson) {
    NoticeStatus notices = Notices();
    notices.channels = {FailingChannel(50)};
    notices.heartbeatFailure = QStringLiteral("2027-01-03 11:55:00 连接超时");
    notices.summaryFigures = Figures(2);
    notices.summarySent = kNow.addSecs(-3600);
    notices.verification = VerificationNote{kNow.addDays(-1), false, false, QStringLiteral("已校验20条后停止"), {}};
    ServiceStatusDocument status;
    status.pid = 42;
    // Unlike the stores of a working service, this one is failing, so that its time since when,
    // ten minutes before kNow, has to survive as well.
    status.stores = {
        {QStringLiteral("钉盘"), kNow.addSecs(-7200), kNow, QStringLiteral("502"), true, kNow.addSecs(-600)}};
    AddNoticeStatus(notices, kNow, status);
    status.written = kNow;

    const std::optional<ServiceStatusDocument> read = ServiceStatusDocument::FromJson(status.ToJson());
    ASSERT_TRUE(read);
    // Comparing the two texts finds what reading loses, but a field that ToJson never writes would
    // be missing from both. The checks below therefore look at the values themselves.
    EXPECT_EQ(read->ToJson(), status.ToJson());
    ASSERT_EQ(read->noticeChannels.size(), 1);
    EXPECT_EQ(read->noticeChannels[0].pending, 3);
    // 50 × 60 = 3000 seconds before 12:00, that is 11:10.
    EXPECT_EQ(read->noticeChannels[0].failingSince, kNow.addSecs(-50 * 60));
    EXPECT_EQ(read->stores[0].failingSince, kNow.addSecs(-600));
    EXPECT_EQ(read->summaryDay, QDate(2027, 1, 3));
    ASSERT_EQ(read->backlog.size(), 1);
    EXPECT_EQ(read->backlog[0].pending, 4);
    ASSERT_TRUE(read->verification);
    // The verification was stopped early; a reader that fell back to "finished" would hide that.
    EXPECT_FALSE(read->verification->finished);
    EXPECT_EQ(read->heartbeatFailure, notices.heartbeatFailure);
}

}  // namespace
