/*
 * Renders a status document as five titled sections of Chinese text, without changing it or
 * reading anything else. Sections calls one builder per topic, and the builders for stores,
 * backlog and notices hand each item to a helper that makes its line. Where there is nothing to
 * tell, a builder puts a sentence saying so in the summary or the lines, so a reader can tell
 * "none" from "not shown". Times go through Time, which has a word for an invalid one.
 */
#include "service/ServiceStatusText.h"

namespace ServiceStatusText {
namespace {

QString StoreLine(const StoreHealth& store) {
    QString line = QStringLiteral("%1：上次成功 %2，上次失败 %3")
                       .arg(store.name, Time(store.lastSuccess), Time(store.lastFailure));
    // The reason belongs to the last failure and stays shown after a later success; only the next
    // part depends on the store still failing.
    if (store.lastFailure.isValid()) line += QStringLiteral("（%1）").arg(store.lastFailureReason);
    if (store.failing && store.failingSince.isValid())
        line += QStringLiteral("，自%1起一直失败").arg(Time(store.failingSince));
    return line;
}

// The summary follows the same test as State(), an empty problem list, and the lines then give
// each problem as it stands.
StatusSection Health(const ServiceStatusDocument& status) {
    StatusSection section{QStringLiteral("状态"),
                          status.problems.isEmpty() ? QStringLiteral("正常（ok）") : QStringLiteral("异常（degraded）"),
                          {}};
    section.lines = status.problems;
    return section;
}

StatusSection Stores(const ServiceStatusDocument& status) {
    StatusSection section{QStringLiteral("存储"), {}, {}};
    for (const StoreHealth& store : status.stores) section.lines.append(StoreLine(store));
    // This must come before the given-up line is added, or that line would hide the fact that no
    // store has run yet.
    if (section.lines.isEmpty()) section.lines.append(QStringLiteral("本次运行尚未上传或下载"));
    if (status.givenUpSinceStart > 0)
        section.lines.append(QStringLiteral("放弃重试的图文：启动以来%1条，今天%2条")
                                 .arg(status.givenUpSinceStart)
                                 .arg(status.givenUpToday));
    return section;
}

// A failure is tested first, because the pending count of an account set that could not be read
// says nothing: a count of 0 would otherwise read as an empty queue.
QString BacklogLine(const AccountSetBacklog& accountSet) {
    if (!accountSet.failure.isEmpty())
        return QStringLiteral("账套%1：无法读取（%2）").arg(accountSet.name, accountSet.failure);
    if (accountSet.pending == 0) return QStringLiteral("账套%1：没有待传的图文").arg(accountSet.name);
    QString line = QStringLiteral("账套%1：%2条待传").arg(accountSet.name).arg(accountSet.pending);
    if (accountSet.oldestSince.isValid())
        line += QStringLiteral("，最早一条至少自%1起等待").arg(Time(accountSet.oldestSince));
    return line;
}

StatusSection Backlog(const ServiceStatusDocument& status) {
    StatusSection section{QStringLiteral("待传图文"), {}, {}};
    // Without a valid time the backlog list is left out altogether, as its numbers could not be
    // dated.
    if (!status.backlogAsOf.isValid()) {
        section.summary = QStringLiteral("一天内没有每日汇总，待传数量未知");
        return section;
    }
    section.summary = QStringLiteral("截至%1（每日汇总）").arg(Time(status.backlogAsOf));
    for (const AccountSetBacklog& accountSet : status.backlog) section.lines.append(BacklogLine(accountSet));
    return section;
}

QString ChannelLine(const NoticeChannelHealth& channel) {
    QString line = QStringLiteral("%1：上次送达 %2").arg(channel.name, Time(channel.lastDelivered));
    if (!channel.lastFailure.isEmpty()) line += QStringLiteral("，上次失败 %1").arg(channel.lastFailure);
    if (channel.failingSince.isValid()) line += QStringLiteral("，自%1起未能送达").arg(Time(channel.failingSince));
    if (channel.pending > 0) line += QStringLiteral("，%1条待发").arg(channel.pending);
    return line;
}

StatusSection Notices(const ServiceStatusDocument& status) {
    StatusSection section{QStringLiteral("通知"), {}, {}};
    for (const NoticeChannelHealth& channel : status.noticeChannels) section.lines.append(ChannelLine(channel));
    // The test is on the channels and not on the lines, since the heartbeat and the daily summary
    // add lines even with no channel configured.
    if (status.noticeChannels.isEmpty()) section.summary = QStringLiteral("未配置通知渠道");
    if (!status.heartbeatFailure.isEmpty())
        section.lines.append(QStringLiteral("心跳：上次失败 %1").arg(status.heartbeatFailure));
    section.lines.append(status.summaryDay.isValid()
                             ? QStringLiteral("每日汇总：上次发出于%1").arg(status.summaryDay.toString(Qt::ISODate))
                             : QStringLiteral("每日汇总：尚未发出"));
    return section;
}

StatusSection Verification(const ServiceStatusDocument& status) {
    StatusSection section{QStringLiteral("校验"), {}, {}};
    if (!status.verification) {
        section.summary = QStringLiteral("尚未校验备份");
        return section;
    }
    const VerificationHealth& last = *status.verification;
    // Problems win over completeness: a verification that was cut short but had already found some
    // is reported as having problems, and "none found" is said only of a finished one.
    const QString result = last.problems   ? QStringLiteral("发现问题")
                           : last.finished ? QStringLiteral("没有发现问题")
                                           : QStringLiteral("未完成");
    section.summary = QStringLiteral("上次校验%1结束，%2").arg(Time(last.endedAt), result);
    if (!last.headline.isEmpty()) section.lines.append(last.headline);
    if (!last.reportName.isEmpty()) section.lines.append(QStringLiteral("报告：") + last.reportName);
    return section;
}

}  // namespace

QString Time(const QDateTime& at) {
    return at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("无");
}

QList<StatusSection> Sections(const ServiceStatusDocument& status) {
    // The order here is the order in which a reader gets the sections.
    return {Health(status), Stores(status), Backlog(status), Notices(status), Verification(status)};
}

}  // namespace ServiceStatusText
