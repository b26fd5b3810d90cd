/*
 * Turns what happens into messages and decides when they are posted. Starts, stops, updates,
 * verification problems and summaries go at once, while given-up rows gather in held_ and failures
 * in outages_ until their time has come. A new row or failure checks its own map; Poll checks both
 * and has to be called regularly, or a quiet spell would leave due messages unsent. mutex_ guards
 * the maps and stays held during a post, which only queues.
 */
#include "notice/NoticeEvents.h"

#include "notice/NoticeDelivery.h"
#include "transfer/Clock.h"

namespace {

const QString kRemedy = QStringLiteral("排除原因后，请在主窗口停止服务，用“重置图文”让这些图文重新排队。");

QString RowLine(const GivenUpRowNotice& row) {
    // One arg call fills all four places, so a %1 inside a name is not taken for a placeholder.
    // simplified() keeps line breaks in the reason out of the line.
    return QStringLiteral("账套：%1，自定义图文名称：%2，系统图文名称：%3，原因：%4")
        .arg(row.accountSet, row.customName, row.fileName, row.why.simplified().left(200));
}

QString Minutes(qint64 ms) { return QString::number(ms / 60000); }

// Also the key in outages_: away and back must both build it here, or the end would not find its
// outage.
QString DatabaseSubject(const QString& accountSet) { return QStringLiteral("账套“%1”的数据库").arg(accountSet); }

}  // namespace

// An outageMinutes of 0 or less counts as 1. The cast comes before the multiplication, so that a
// large value does not overflow an int.
NoticeEvents::NoticeEvents(NoticeDelivery& delivery, Clock& clock, std::function<NoticeIdentity()> identity,
                           int outageMinutes)
    : delivery_(delivery),
      clock_(clock),
      identity_(std::move(identity)),
      outageMs_(qint64(qMax(1, outageMinutes)) * 60000) {}

QString NoticeEvents::Now() { return clock_.WallTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

// Often called with mutex_ held, so identity_ must not call back into this object's locking
// methods.
NoticeMessage NoticeEvents::Message(const QString& event, bool problem, const QString& headline) {
    NoticeMessage message;
    message.event = event;
    message.problem = problem;
    message.headline = headline;
    message.time = Now();
    message.identity = identity_();
    return message;
}

NoticeMessage NoticeEvents::TestMessage(const NoticeIdentity& identity, const QString& time) {
    NoticeMessage message;
    message.event = QStringLiteral("test");
    message.headline = QStringLiteral("测试通知");
    message.footer = QStringLiteral("这是%1发出的测试通知：收到它，说明这个通知渠道可用。").arg(identity.program);
    message.time = time;
    message.identity = identity;
    return message;
}

void NoticeEvents::RowGivenUp(const GivenUpRowNotice& row) {
    std::lock_guard lock(mutex_);
    for (const QString& key : delivery_.ChannelKeys()) {
        HeldRows& held = held_[key];
        // Only the first row of a batch starts the minute; later rows do not push it back.
        if (held.count++ == 0) held.firstHeldMs = clock_.MonotonicMs();
        // Rows past the twentieth are only counted: 25 rows give 20 named items and an itemTotal
        // of 25.
        if (held.named.size() < kNamedRows) held.named.append(RowLine(row));
    }
    SendDueRows(clock_.MonotonicMs());
}

// Two waits must be over, counted per channel: the gathering since the first held row and the gap
// since the last message. A row at 0 s goes at 60 s; one at 100 s has gathered by 160 s but waits
// for the gap until 660 s, together with all that came meanwhile.
void NoticeEvents::SendDueRows(qint64 nowMs) {
    for (auto it = held_.begin(); it != held_.end(); ++it) {
        HeldRows& held = *it;
        if (held.count == 0 || nowMs - held.firstHeldMs < kGatherMs) continue;
        if (held.lastSentMs && nowMs - *held.lastSentMs < kGivenUpGapMs) continue;
        NoticeMessage message =
            Message(QStringLiteral("rows_given_up"), true, QStringLiteral("有%1条图文已放弃重试").arg(held.count));
        message.items = held.named;
        message.itemTotal = held.count;
        message.rows = held.count;
        message.footer = kRemedy;
        delivery_.PostTo(it.key(), message);
        held.lastSentMs = nowMs;
        held.count = 0;
        held.named.clear();
    }
}

void NoticeEvents::StoreFailed(const QString& storeName, bool backup, const QString& reason) {
    Failing(storeName, backup ? QStringLiteral("上传") : QStringLiteral("下载"), reason,
            {QStringLiteral("store_outage"), QStringLiteral("store_recovered")});
}

void NoticeEvents::StoreSucceeded(const QString& storeName) { Working(storeName); }

void NoticeEvents::FolderAway(const QString& folderWord, const QString& folder) {
    Failing(folderWord, QStringLiteral("访问"), folder, {QStringLiteral("folder_away"), QStringLiteral("folder_back")});
}

void NoticeEvents::FolderBack(const QString& folderWord) { Working(folderWord); }

void NoticeEvents::DatabaseAway(const QString& accountSet, const QString& reason) {
    Failing(DatabaseSubject(accountSet), QStringLiteral("访问"), reason,
            {QStringLiteral("database_away"), QStringLiteral("database_back")});
}

void NoticeEvents::DatabaseBack(const QString& accountSet) { Working(DatabaseSubject(accountSet)); }

void NoticeEvents::VerificationEnded(const VerificationNote& verification) {
    if (!verification.problems) return;
    NoticeMessage message = Message(QStringLiteral("verification_problems"), true, QStringLiteral("备份校验发现问题"));
    message.items = {verification.headline};
    if (!verification.reportName.isEmpty())
        message.items.append(QStringLiteral("校验报告：") + verification.reportName);
    message.footer = QStringLiteral("请在主窗口用“校验备份”查看缺失或不一致的图文，并重新发送。");
    std::lock_guard lock(mutex_);
    delivery_.Post(message);
}

void NoticeEvents::UpdateEnded(const QString& failure) {
    NoticeMessage message =
        failure.isEmpty()
            ? Message(QStringLiteral("update_applied"), false,
                      QStringLiteral("新版本已下载并通过校验，程序退出后开始升级"))
            : Message(QStringLiteral("update_refused"), true,
                      QStringLiteral("新版本未能升级：%1（原因见错误日志）").arg(failure.simplified().left(300)));
    std::lock_guard lock(mutex_);
    delivery_.Post(message);
}

void NoticeEvents::DailySummary(const SummaryFigures& figures, const QDate& day, bool late) {
    NoticeMessage message = Message(QStringLiteral("daily_summary"), false, QString());
    DailySummaryText::Fill(message, figures, day, clock_.WallTime(), late);
    std::lock_guard lock(mutex_);
    delivery_.Post(message);
}

void NoticeEvents::Failing(const QString& subject, const QString& verb, const QString& reason,
                           const OutageEvents& events) {
    std::lock_guard lock(mutex_);
    const qint64 now = clock_.MonotonicMs();
    auto it = outages_.find(subject);
    // The first failure fixes sinceMs, and repeated ones leave it alone, so the outage counts from
    // its start. Verb and reason follow the latest failure.
    if (it == outages_.end()) it = outages_.insert(subject, Outage{now, verb, {}, events, false});
    it->verb = verb;
    it->reason = reason.simplified().left(300);
    SendDueOutages(now);
}

// A success carries no direction, so a download that works also ends an outage that began with
// uploads.
void NoticeEvents::Working(const QString& subject) {
    std::lock_guard lock(mutex_);
    const auto it = outages_.find(subject);
    if (it == outages_.end()) return;
    if (it->told) {
        const qint64 lasted = clock_.MonotonicMs() - it->sinceMs;
        // Posted as a problem although it is good news, so that channels taking only problems,
        // which heard of the outage, hear of its end too.
        delivery_.Post(
            Message(it->events.back, true,
                    QStringLiteral("%1已恢复%2（此前连续%3分钟失败）").arg(subject, it->verb, Minutes(lasted))));
    }
    outages_.erase(it);
}

void NoticeEvents::SendDueOutages(qint64 nowMs) {
    for (auto it = outages_.begin(); it != outages_.end(); ++it) {
        if (it->told || nowMs - it->sinceMs < outageMs_) continue;
        // Told once per outage; after that the entry stays silent until Working erases it.
        it->told = true;
        delivery_.Post(Message(it->events.away, true,
                               QStringLiteral("%1已连续%2分钟无法%3：%4")
                                   .arg(it.key(), Minutes(nowMs - it->sinceMs), it->verb, it->reason)));
    }
}

void NoticeEvents::Poll() {
    std::lock_guard lock(mutex_);
    const qint64 now = clock_.MonotonicMs();
    SendDueRows(now);
    SendDueOutages(now);
}

void NoticeEvents::ProgramStarted(bool uncleanEnd) {
    std::lock_guard lock(mutex_);
    // The flag doubles as the problem mark: a channel that takes only problems hears of a start
    // only after an unclean end.
    delivery_.Post(Message(QStringLiteral("started"), uncleanEnd,
                           uncleanEnd ? QStringLiteral("程序已启动（上次未正常退出）") : QStringLiteral("程序已启动")));
}

// Has to come before the delivery's Stop: once its thread has ended, a post is still queued but
// neither sent nor saved.
void NoticeEvents::ProgramStopped() {
    std::lock_guard lock(mutex_);
    delivery_.Post(Message(QStringLiteral("stopped"), false, QStringLiteral("程序已退出")));
}
