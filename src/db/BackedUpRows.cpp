/*
 * Pages through the rows recorded as backed up by id rather than by offset. ReadAfter runs the
 * text SelectSql builds for the connection's engine, and CountAfter counts with the same two
 * conditions, so its figure is what remains past a given id.
 */
#include "db/BackedUpRows.h"

#include <QSqlQuery>
#include <QVariant>

#include "db/ConnectionManager.h"
#include "db/PicFileQueue.h"
#include "db/SqlRun.h"

namespace BackedUpRows {

// The ascending order lets a caller pass the last id read as the next afterId: after a page ending
// at id 740, the next starts at the first done row above 740.
QString SelectSql(qint32 afterId, int limit, bool sqlServer) {
    const QString rest = QStringLiteral("picfileid,filename,username,snd_b_n_fs_id from aa_picfile where snd_state=") +
                         StateSql(RowState::Done) + QStringLiteral(" and picfileid>") + QString::number(afterId) +
                         QStringLiteral(" order by picfileid asc");
    if (sqlServer) return QStringLiteral("select top %1 ").arg(limit) + rest;
    return QStringLiteral("select ") + rest + QStringLiteral(" limit %1").arg(limit);
}

QList<BackedUpRow> ReadAfter(const QSqlDatabase& db, qint32 afterId, int limit) {
    QSqlQuery query = RunSql(db, SelectSql(afterId, limit, SelectsWithTop(DbmsKindOf(db))));
    QList<BackedUpRow> rows;
    while (query.next())
        rows.append(
            {query.value(0).toInt(), query.value(1).toString(), query.value(2).toString(), query.value(3).toString()});
    return rows;
}

qint64 CountAfter(const QSqlDatabase& db, qint32 afterId) {
    QSqlQuery query =
        RunSql(db, QStringLiteral("select count(*) from aa_picfile where snd_state=") + StateSql(RowState::Done) +
                       QStringLiteral(" and picfileid>") + QString::number(afterId));
    return query.next() ? query.value(0).toLongLong() : 0;
}

}  // namespace BackedUpRows
