/*
 * Puts rows recorded as backed up back into the pending state. RequeueRows sorts the problem rows
 * by account set, borrows a connection for each set that has some, and lets RequeueInTransaction
 * update them in slices inside one transaction. An exception ends only its own account set: it
 * becomes a line in the result, and the loop goes on with the next set.
 */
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
    // transaction(), commit() and rollback() are not const, so they need a copy; it refers to the
    // same connection as db.
    QSqlDatabase handle = db;
    if (!handle.transaction()) throw AppError(DbErrorText(handle.lastError()));
    qint64 changed = 0;
    try {
        // 1200 ids give three statements, with 500, 500 and 200 ids; mid() shortens the last slice
        // by itself.
        for (qsizetype from = 0; from < ids.size(); from += kIdsPerStatement) {
            QStringList texts;
            for (qint32 id : ids.mid(from, kIdsPerStatement)) texts.append(QString::number(id));
            const QSqlQuery query =
                RunSql(db, QStringLiteral("update aa_picfile set snd_state=0,snd_times=0,snd_date=NULL "
                                          "where snd_state=1 and picfileid in (") +
                               texts.join(QLatin1Char(',')) + QLatin1Char(')'));
            // A driver that cannot tell the count answers -1, which must not lower the sum.
            changed += qMax(0, query.numRowsAffected());
        }
        // Thrown inside the try, so that a failed commit is rolled back as well.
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
            // The count arrives only after the commit, so rows that were rolled back are never
            // added.
            result.rows += RequeueInTransaction(connection.Database(), ids);
        } catch (const std::exception& e) {
            result.failures.append(set.name + QStringLiteral("：") + ErrorText(e));
        }
    }
    return result;
}
