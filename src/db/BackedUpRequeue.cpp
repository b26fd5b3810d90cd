/*
 * Resets rows from done to pending in batches of ids, all inside one transaction, and adds up the
 * rows each batch changed.
 */
#include "db/BackedUpRequeue.h"

#include <QSqlQuery>
#include <QStringList>

#include "base/AppError.h"
#include "db/DbErrorText.h"
#include "db/QueueRow.h"
#include "db/SqlRun.h"

namespace {

// Ids per statement: well below the statement-size limits of every engine.
constexpr qsizetype kIdsPerStatement = 500;

}  // namespace

qint64 RequeueBackedUpRows(const QSqlDatabase& db, const QList<qint32>& ids) {
    // A copy of a QSqlDatabase stands for the same connection, so the statements run through db
    // fall inside this handle's transaction.
    QSqlDatabase handle = db;
    if (!handle.transaction()) throw AppError(DbErrorText(handle.lastError()));
    qint64 changed = 0;
    try {
        // 1200 ids go out as 500, 500 and 200; an empty list commits with nothing run and returns
        // 0.
        for (qsizetype from = 0; from < ids.size(); from += kIdsPerStatement) {
            QStringList texts;
            for (qint32 id : ids.mid(from, kIdsPerStatement)) texts.append(QString::number(id));
            const QSqlQuery query = RunSql(
                db, QStringLiteral("update aa_picfile set snd_state=") + StateSql(RowState::Pending) +
                        QStringLiteral(",snd_times=0,snd_date=NULL where snd_state=") + StateSql(RowState::Done) +
                        QStringLiteral(" and picfileid in (") + texts.join(QLatin1Char(',')) + QLatin1Char(')'));
            // numRowsAffected gives -1 when the driver cannot tell, which must not lower the sum.
            changed += qMax(0, query.numRowsAffected());
        }
        if (!handle.commit()) throw AppError(DbErrorText(handle.lastError()));
    } catch (...) {
        handle.rollback();
        throw;
    }
    return changed;
}
