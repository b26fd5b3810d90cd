#include "verify/VerifyRequeue.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include "base/AppError.h"
#include "db/ConnectionManager.h"
#include "db/DbErrorText.h"
#include "db/SqlRun.h"

namespace {

// Ids per statement: well below the statement-size limits of every engine.
constexpr qsizetype kIdsPerStatement = 500;

qint64 RequeueInTransaction(const QSqlDatabase& db, const QList<qint32>& ids) {
    QSqlDatabase handle = db;
    if (!handle.transaction()) throw AppError(DbErrorText(handle.lastError()));
    qint64 changed = 0;
    try {
        for (qsizetype from = 0; from < ids.size(); from += kIdsPerStatement) {
            QStringList texts;
            for (qint32 id : ids.mid(from, kIdsPerStatement)) texts.append(QString::number(id));
            const QSqlQuery query =
                RunSql(db, QStringLiteral("update aa_picfile set snd_state=0,snd_times=0,snd_date=NULL "
                                          "where snd_state=1 and picfileid in (") +
                               texts.join(QLatin1Char(',')) + QLatin1Char(')'));
            changed += qMax(0, query.numRowsAffected());
        }
        if (!handle.commit()) throw AppError(DbErrorText(handle.lastError()));
    } catch (...) {
        handle.rollback();
        throw;
    }
    return changed;
}

}  // namespace

QString RequeueResult::Text() const {
    QString text = QStringLiteral("已将%1条图文重新排队，服务将重新备份它们！").arg(rows);
    if (!failures.isEmpty()) text += QStringLiteral("\n重新排队失败：") + failures.join(QStringLiteral("；"));
    return text;
}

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
        try {
            PooledConnection connection(pool, set.definitionName);
            result.rows += RequeueInTransaction(connection.Database(), ids);
        } catch (const std::exception& e) {
            result.failures.append(set.name + QStringLiteral("：") + ErrorText(e));
        }
    }
    return result;
}
