/*
 * Builds the status document from the transfers, their health and the notices. TakeStatusSnapshot
 * fills in the process and transfer state, then passes the document on to helpers that copy
 * figures into it and append to problems where a limit is passed. No state is kept here between
 * calls; the caller's now decides what counts as old.
 */
#include "app/StatusSnapshot.h"

#include "app/ServiceHealth.h"
#include "notice/NoticeCenter.h"
#include "platform/service_places.h"
#include "service/TransferService.h"
#include "service/WorkerState.h"

namespace {

constexpr qint64 kFreshFiguresSeconds = 24 * 3600;

// "time reason" without its time.
QString ReasonOf(const QString& failure) { return failure.section(u' ', 2).trimmed(); }

void AddChannels(const NoticeStatus& notices, const QDateTime& now, ServiceStatusDocument& document) {
    for (const NoticeChannelStatus& channel : notices.channels) {
        document.noticeChannels.append(
            {channel.name, channel.lastDelivered, channel.lastFailure, channel.failingSince, channel.pending});
        // A channel without a valid failingSince is not failing: it is listed above but raises no
        // problem.
        if (!channel.failingSince.isValid()) continue;
        // Whole minutes, rounded down: 1799 s give 29, so with outageMinutes at 30 the problem
        // first appears at 1800 s.
        const qint64 minutes = channel.failingSince.secsTo(now) / 60;
        if (minutes >= notices.outageMinutes)
            document.problems.append(QStringLiteral("通知渠道“%1”已连续%2分钟无法送达：%3")
                                         .arg(channel.name)
                                         .arg(minutes)
                                         .arg(ReasonOf(channel.lastFailure)));
    }
}

void AddBacklog(const NoticeStatus& notices, const QDateTime& now, ServiceStatusDocument& document) {
    // Old figures are left out rather than shown as current: 86399 s after the summary they still
    // count, at 86400 s the backlog stays empty.
    if (!notices.summaryFigures || !notices.summarySent.isValid() ||
        notices.summarySent.secsTo(now) >= kFreshFiguresSeconds)
        return;
    document.backlogAsOf = notices.summarySent;
    for (const SummaryAccountSet& accountSet : notices.summaryFigures->accountSets) {
        // Without a known oldest row the time is invalid; the account set is still listed with its
        // count, but cannot be judged as waiting too long.
        const QDateTime since = accountSet.oldestSince.value_or(QDateTime());
        document.backlog.append({accountSet.name, accountSet.failure, accountSet.pending, since});
        if (accountSet.pending > 0 && since.isValid() && since.secsTo(now) >= DailySummaryText::kOldBacklogSeconds)
            document.problems.append(QStringLiteral("账套%1最早的待传图文已等待超过1天（%2条待传）")
                                         .arg(accountSet.name)
                                         .arg(accountSet.pending));
    }
}

void AddVerification(const NoticeStatus& notices, ServiceStatusDocument& document) {
    if (!notices.verification) return;
    const VerificationNote& note = *notices.verification;
    document.verification =
        VerificationHealth{note.endedAt, note.finished, note.problems, note.headline, note.reportName};
    if (note.problems)
        document.problems.append(QStringLiteral("上次校验发现问题：%1（报告%2）").arg(note.headline, note.reportName));
}

}  // namespace

void AddNoticeStatus(const NoticeStatus& notices, const QDateTime& now, ServiceStatusDocument& document) {
    AddChannels(notices, now, document);
    document.heartbeatFailure = notices.heartbeatFailure;
    document.summaryDay = notices.summaryDay;
    AddBacklog(notices, now, document);
    AddVerification(notices, document);
}

ServiceStatusDocument TakeStatusSnapshot(const StatusParts& parts) {
    ServiceStatusDocument document;
    document.runningSince = parts.runningSince;
    document.pid = platform::CurrentProcessId();
    document.version = parts.version;
    // Read once, so that transfersOn and the idle check below rest on the same answer. A null
    // service counts as switched off.
    const bool running = parts.service && parts.service->Running();
    document.transfersOn = running;
    // One copy of the notices' state serves both the health part and the notices' part, so the two
    // work with the same outageMinutes.
    const NoticeStatus notices = parts.notices.Status();
    parts.health.FillIn(document, notices.outageMinutes);
    // Switched on, but the start found nothing to work with (its reminders are in the day's log).
    if (running && parts.service->Worker().Get() == WorkerState::Idle)
        document.problems.append(QStringLiteral("传输未能启动：请配置图文（提醒见当天的日志）"));
    AddNoticeStatus(notices, parts.now, document);
    return document;
}
