/*
 * Turns the figures of a daily summary into the Chinese text of a notice. Fill first asks Concerns
 * what needs attention; that list decides the problem flag, the headline and the footer. It then
 * adds one line per account set and one for the last backup verification. Nothing is kept between
 * calls, and the same now goes to every part, so the concerns and the lines judge a backlog by the
 * same moment.
 */
#include "notice/DailySummaryText.h"

namespace DailySummaryText {

namespace {

QString Direction(const SummaryFigures& figures) {
    return figures.backup ? QStringLiteral("备份") : QStringLiteral("恢复");
}

// A backlog without a known start counts as 0 seconds, so it reads as first seen in this summary.
qint64 WaitedSeconds(const SummaryAccountSet& set, const QDateTime& now) {
    return set.oldestSince ? set.oldestSince->secsTo(now) : 0;
}

// The wait is counted from the summary that first saw the row, which may be older, hence "at
// least" in the text. Division rounds down: 90000 seconds give 1 day, 86399 give 23 hours.
QString Waited(qint64 seconds) {
    if (seconds >= 24 * 3600) return QStringLiteral("已等待至少%1天").arg(seconds / (24 * 3600));
    if (seconds >= 3600) return QStringLiteral("已等待至少%1小时").arg(seconds / 3600);
    return QStringLiteral("本次汇总首次见到");
}

QString DoneText(const SummaryFigures& figures, const SummaryAccountSet& set) {
    QString text = QStringLiteral("昨日%1%2条").arg(Direction(figures)).arg(set.done);
    // The stores are named only for a backup that finished at least one row; with none done, "each
    // one is stored" would say nothing.
    if (figures.backup && set.done > 0 && !figures.stores.isEmpty())
        text += QStringLiteral("（每条都已存到%1）").arg(figures.stores.join(QStringLiteral("、")));
    return text;
}

QString BacklogText(const SummaryFigures& figures, const SummaryAccountSet& set, const QDateTime& now) {
    if (set.pending == 0) return QStringLiteral("无待%1").arg(Direction(figures));
    QString text = QStringLiteral("待%1%2条").arg(Direction(figures)).arg(set.pending);
    if (set.oldestPendingId)
        text += QStringLiteral("，最早一条（picfileid %1）%2")
                    .arg(*set.oldestPendingId)
                    .arg(Waited(WaitedSeconds(set, now)));
    return text;
}

QString AccountSetLine(const SummaryFigures& figures, const SummaryAccountSet& set, const QDateTime& now) {
    const QString name = QStringLiteral("账套“%1”：").arg(set.name);
    // An account set that could not be read shows its reason instead of counts. The reason is
    // folded into one line and cut to 200 characters, so a long database error cannot swamp the
    // notice.
    if (!set.failure.isEmpty()) return name + QStringLiteral("无法读取：") + set.failure.simplified().left(200);
    return name + QStringList{DoneText(figures, set), BacklogText(figures, set, now),
                              QStringLiteral("已放弃%1条").arg(set.givenUp)}
                      .join(QStringLiteral("；"));
}

QString VerificationLine(const SummaryFigures& figures) {
    if (!figures.verification) return QStringLiteral("最近一次备份校验：尚无记录");
    const VerificationNote& v = *figures.verification;
    // arg with two strings fills both places in one pass, so a "%1" inside the headline stays as
    // it is.
    QString line = QStringLiteral("最近一次备份校验：%1，%2")
                       .arg(v.endedAt.toString(QStringLiteral("yyyy-MM-dd hh:mm")), v.headline);
    if (!v.reportName.isEmpty()) line += QStringLiteral("报告：") + v.reportName;
    return line;
}

}  // namespace

// One account set can add two concerns, given-up rows and an old backlog, while an unreadable one
// adds just one and its counts are passed over. A missing verification record is no concern; only
// one that found problems is.
QStringList Concerns(const SummaryFigures& figures, const QDateTime& now) {
    QStringList concerns;
    if (!figures.accountSetsFailure.isEmpty()) concerns << QStringLiteral("账套列表无法读取");
    for (const SummaryAccountSet& set : figures.accountSets) {
        const QString name = QStringLiteral("账套“%1”").arg(set.name);
        if (!set.failure.isEmpty()) {
            concerns << name + QStringLiteral("无法读取");
            continue;
        }
        if (set.givenUp > 0) concerns << name + QStringLiteral("有%1条已放弃").arg(set.givenUp);
        if (set.pending > 0 && WaitedSeconds(set, now) >= kOldBacklogSeconds)
            concerns << name + QStringLiteral("的积压超过一天");
    }
    if (figures.verification && figures.verification->problems) concerns << QStringLiteral("最近一次备份校验发现问题");
    return concerns;
}

void Fill(NoticeMessage& message, const SummaryFigures& figures, const QDate& day, const QDateTime& now, bool late) {
    const QStringList concerns = Concerns(figures, now);
    message.problem = !concerns.isEmpty();
    message.headline =
        QStringLiteral("每日汇总%1（%2）：%3")
            .arg(late ? QStringLiteral("（补发）") : QString(), day.toString(QStringLiteral("yyyy-MM-dd")),
                 concerns.isEmpty() ? QStringLiteral("一切正常")
                                    : QStringLiteral("有%1项需要处理").arg(concerns.size()));
    // The items are replaced, not added to, so a message that already holds some can be filled
    // again.
    message.items.clear();
    if (!figures.accountSetsFailure.isEmpty())
        message.items << QStringLiteral("账套列表无法读取：") + figures.accountSetsFailure.simplified().left(200);
    qint64 givenUp = 0;
    for (const SummaryAccountSet& set : figures.accountSets) {
        message.items << AccountSetLine(figures, set, now);
        givenUp += set.givenUp;
    }
    message.items << VerificationLine(figures);
    // Counted after the verification line: two account sets and a readable list make 3 items. rows
    // carries the given-up total instead.
    message.itemTotal = int(message.items.size());
    message.rows = int(givenUp);
    message.footer =
        concerns.isEmpty() ? QString() : QStringLiteral("需要处理：") + concerns.join(QStringLiteral("；"));
    // The footer already has text here: an account set with given-up rows has added a concern,
    // either for them or for being unreadable.
    if (givenUp > 0)
        message.footer += QStringLiteral("。排除原因后，请在主窗口停止服务，用“重置图文”让已放弃的图文重新排队。");
}

}  // namespace DailySummaryText
