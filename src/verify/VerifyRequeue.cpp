/*
 * Sends problem rows back to the backup queue and words the result for the user. RequeueMissing
 * splits the rows by their missing flag and hands those with a missing copy to RequeueRows, which
 * works account set by account set; RequeueReport::Text then puts counts, failures and row lists
 * together.
 */
#include "verify/VerifyRequeue.h"

#include "base/AppError.h"
#include "db/BackedUpRequeue.h"
#include "db/ConnectionManager.h"

QString RequeueResult::Text() const {
    QString text = QStringLiteral("已将%1条图文重新排队，服务将重新备份它们！").arg(rows);
    if (!failures.isEmpty()) text += QStringLiteral("\n重新排队失败：") + failures.join(QStringLiteral("；"));
    return text;
}

// Uses the same test as RequeueMissing, so a row with one copy missing and another differing is
// not in this list.
QList<ProblemRow> DifferingOnly(const QList<ProblemRow>& problems) {
    QList<ProblemRow> rows;
    for (const ProblemRow& row : problems)
        if (!row.missing) rows.append(row);
    return rows;
}

QString RowList(const QList<ProblemRow>& rows) {
    constexpr qsizetype kListedRows = 50;
    QStringList texts;
    for (const ProblemRow& row : rows.mid(0, kListedRows))
        texts.append(QStringLiteral("账套%1图文%2（%3）").arg(row.accountSetId).arg(row.rowId).arg(row.fileName));
    QString text = texts.join(QStringLiteral("、"));
    // The number is the total, not the rest: 53 rows give the first 50 and then "等53条".
    if (rows.size() > kListedRows) text += QStringLiteral("等%1条").arg(rows.size());
    return text;
}

RequeueReport RequeueMissing(ConnectionManager& pool, const QList<VerifyAccountSet>& accountSets,
                             const QList<ProblemRow>& problems) {
    RequeueReport report;
    for (const ProblemRow& row : problems) (row.missing ? report.requeued : report.left).append(row);
    if (!report.requeued.isEmpty()) report.result = RequeueRows(pool, accountSets, report.requeued);
    return report;
}

// Empty when there were no problem rows at all, as each part is added only for a list that holds
// rows.
QString RequeueReport::Text() const {
    QStringList lines;
    if (!requeued.isEmpty())
        lines.append(result.Text() + QStringLiteral("\n存储上缺失副本、已重新排队的图文：") + RowList(requeued));
    if (!left.isEmpty())
        lines.append(QStringLiteral("有%1条图文在存储上的副本与本地不一致，未重新排队，存储上的副本保持不变：")
                         .arg(left.size()) +
                     RowList(left));
    return lines.join(u'\n');
}

RequeueResult RequeueRows(ConnectionManager& pool, const QList<VerifyAccountSet>& accountSets,
                          const QList<ProblemRow>& rows) {
    RequeueResult result;
    for (const VerifyAccountSet& set : accountSets) {
        QList<qint32> ids;
        for (const ProblemRow& row : rows)
            if (row.accountSetId == set.id) ids.append(row.rowId);
        if (ids.isEmpty()) continue;
        // Caught per account set, so one failing database does not keep the others from being
        // re-queued. The count grows only after the call has returned, so a failed set adds a
        // message and no rows.
        try {
            PooledConnection connection(pool, set.definitionName);
            result.rows += RequeueBackedUpRows(connection.Database(), ids);
        } catch (const std::exception& e) {
            result.failures.append(set.name + QStringLiteral("：") + ErrorText(e));
        }
    }
    return result;
}
