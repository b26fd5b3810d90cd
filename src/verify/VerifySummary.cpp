/*
 * Turns a VerifyOutcome into the sentences shown to the user and into the command line's exit
 * code, reading it only and keeping no state. Headline and StoreLine are the building blocks: Text
 * joins them with the failure, problem-row and report lines, while ListText adds just the report
 * path to the headline. ExitCode works from the tally, not from any text, so wording can change
 * without moving the codes.
 */
#include "verify/VerifySummary.h"

#include <QStringList>

#include "verify/VerifyRequeue.h"

namespace VerifySummary {

namespace {

// Rounds down to whole seconds and has no hour unit: 59999 ms gives 59秒, 125000 ms gives 2分5秒, two
// hours give 120分0秒.
QString Duration(qint64 ms) {
    const qint64 seconds = ms / 1000;
    if (seconds < 60) return QStringLiteral("%1秒").arg(seconds);
    return QStringLiteral("%1分%2秒").arg(seconds / 60).arg(seconds % 60);
}

}  // namespace

// Store failures and unread account sets are not looked at here; ExitCode relies on that to tell 1
// from 2.
bool HasProblem(const VerifyTally& tally) {
    for (const StoreTally& store : tally.stores)
        for (CopyState state : {CopyState::Missing, CopyState::SizeDiffers, CopyState::ContentDiffers})
            if (store.Count(state) != 0) return true;
    return false;
}

QString Headline(const VerifyOutcome& outcome) {
    const VerifyTally& tally = outcome.tally;
    switch (outcome.end) {
        case VerifyOutcome::End::Finished:
            return QStringLiteral("备份校验完成：共校验%1条已备份的图文，用时%2，%3。")
                .arg(tally.rows)
                .arg(Duration(tally.elapsedMs),
                     tally.rowsWithFindings == 0
                         ? QStringLiteral("没有发现问题")
                         : QStringLiteral("%1条的备份有问题或无法校验").arg(tally.rowsWithFindings));
        case VerifyOutcome::End::Stopped:
            return QStringLiteral("备份校验已停止：已校验%1条，下次校验将接着往下校验。").arg(tally.rows);
        case VerifyOutcome::End::Failed:
            break;
    }
    return QStringLiteral("备份校验未能完成：") + outcome.failure;
}

QString StoreLine(const StoreTally& store) {
    QString line = store.name + QStringLiteral("：校验%1条").arg(store.rows);
    for (int i = 0; i < CopyStates::kCount; ++i) {
        const CopyState state = CopyState(i);
        // The Ok count is printed even at zero; other states appear only when they occurred.
        if (state != CopyState::Ok && store.Count(state) == 0) continue;
        line += QStringLiteral("，") + CopyStates::Text(state) + QStringLiteral("%1条").arg(store.Count(state));
    }
    if (store.rows > 0) {
        // At least 1 ms, so a run too quick to measure does not divide by zero. 100 rows in 1000
        // ms give 6000 a minute.
        const double minutes = qMax<qint64>(store.elapsedMs, 1) / 60000.0;
        line += QStringLiteral("；每分钟%1条，每条%2次请求")
                    .arg(qRound64(store.rows / minutes))
                    .arg(double(store.requests) / double(store.rows), 0, 'f', 2);
    }
    if (!store.failure.isEmpty()) line += QStringLiteral("；未能全部校验：") + store.failure;
    return line;
}

QString Text(const VerifyOutcome& outcome) {
    QStringList lines{Headline(outcome)};
    for (const StoreTally& store : outcome.tally.stores) lines.append(StoreLine(store));
    for (const QString& failure : outcome.tally.accountSetFailures)
        lines.append(QStringLiteral("未能读取账套") + failure);
    if (!outcome.tally.problems.isEmpty()) {
        // Rows outside DifferingOnly's result count as missing, so the two numbers add up to the
        // whole problem list.
        const qsizetype differing = DifferingOnly(outcome.tally.problems).size();
        lines.append(QStringLiteral("存储上缺失副本、可重新备份的图文：%1条；副本与本地不一致的图文：%2条。")
                         .arg(outcome.tally.problems.size() - differing)
                         .arg(differing));
    }
    if (!outcome.reportPath.isEmpty() && outcome.end != VerifyOutcome::End::Failed)
        lines.append(QStringLiteral("校验报告：") + outcome.reportPath);
    return lines.join(QLatin1Char('\n'));
}

QString ListText(const VerifyOutcome& outcome) {
    QString text = Headline(outcome);
    if (outcome.end != VerifyOutcome::End::Failed && !outcome.reportPath.isEmpty())
        text += QStringLiteral("报告：") + outcome.reportPath;
    return text;
}

int ExitCode(const VerifyOutcome& outcome) {
    if (outcome.AllFine()) return 0;
    // Comes before the fallback: a stopped run that already met a missing copy returns 1, not 2.
    if (HasProblem(outcome.tally)) return 1;
    return 2;
}

}  // namespace VerifySummary
