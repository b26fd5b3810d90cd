/*
 * Gathers one direction's figures for a day in a single aggregate statement over aa_picfile. Sql
 * builds the text, and Read binds the day's bounds and takes the four results by position, so the
 * two must change together.
 */
#include "db/QueueFigures.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

#include "db/PicFileQueue.h"
#include "db/SqlRun.h"

namespace QueueFiguresQuery {

QString Sql(bool backup) {
    const QString p = backup ? QStringLiteral("snd") : QStringLiteral("rcv");
    // Matches the pick's own condition; a pending row with a count of 4 falls under the given-up
    // sum instead.
    const QString pending =
        QStringLiteral("%1_state=%2 and %1_times<%3").arg(p, StateSql(RowState::Pending)).arg(kMaxAttempts);
    return QStringLiteral(
               "select sum(case when %1_state=%3 and %1_date>=? and %1_date<? then 1 else 0 end),"
               "sum(case when %2 then 1 else 0 end),"
               "min(case when %2 then picfileid end),"
               "sum(case when %1_state=%4 or (%1_state=%5 and %1_times>=%6) then 1 else 0 end) "
               "from aa_picfile")
        .arg(p, pending, StateSql(RowState::Done), StateSql(RowState::GivenUp), StateSql(RowState::Pending))
        .arg(kMaxAttempts);
}

QueueFigures Read(const QSqlDatabase& db, bool backup, const QDate& day) {
    // The range includes the day's midnight and excludes the next one, so no row counts for two
    // days.
    QSqlQuery query = RunSql(db, Sql(backup), {QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))});
    QueueFigures figures;
    // An empty table gives one row of nulls.
    if (!query.next()) return figures;
    figures.doneOnDay = query.value(0).toLongLong();
    figures.pending = query.value(1).toLongLong();
    // The minimum is null when no row is pending, and the id then stays unset rather than becoming
    // 0.
    if (!query.value(2).isNull()) figures.oldestPendingId = query.value(2).toInt();
    figures.givenUp = query.value(3).toLongLong();
    return figures;
}

}  // namespace QueueFiguresQuery
