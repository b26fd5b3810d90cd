/*
 * Searches the backed-up rows in two passes. Build writes a statement with conditions only for the
 * filter fields that are set, Run executes it, and Matches then checks each row against the
 * literal text, because the pattern from ContainsPattern may let through too much. The row limit
 * sits in the SQL, so Run can return fewer rows than the limit.
 */
#include "db/BackedUpSearch.h"

#include <QSqlQuery>
#include <QVariant>

#include "db/ConnectionManager.h"
#include "db/PicFileQueue.h"
#include "db/SqlRun.h"

namespace BackedUpSearch {

// The text 50%_A becomes %50%a%: the two special characters fall together into one wildcard, and
// the end gets its own only if there is none yet.
QString ContainsPattern(const QString& text) {
    QString pattern = QStringLiteral("%");
    for (const QChar c : text.toLower()) {
        const bool special = c == u'%' || c == u'_' || c == u'[' || c == u'\\';
        if (!special)
            pattern += c;
        else if (!pattern.endsWith(u'%'))
            pattern += u'%';
    }
    return pattern.endsWith(u'%') ? pattern : pattern + u'%';
}

// Empty text matches every row, so a search by date or id alone keeps all it read.
bool Matches(const BackedUpRecord& record, const QString& text) {
    return text.isEmpty() || record.fileName.contains(text, Qt::CaseInsensitive) ||
           record.customName.contains(text, Qt::CaseInsensitive);
}

Statement Build(const BackedUpFilter& filter, bool sqlServer) {
    Statement statement;
    QString where = QStringLiteral("snd_state=") + StateSql(RowState::Done);
    // Each condition adds its marks and its values together, in the same order, since the values
    // are bound by position.
    if (!filter.text.isEmpty()) {
        where += QStringLiteral(" and (lower(filename) like ? or lower(username) like ?)");
        const QString pattern = ContainsPattern(filter.text);
        statement.values << pattern << pattern;
    }
    if (!filter.rowIds.isEmpty()) {
        QStringList marks;
        for (const qint32 id : filter.rowIds) {
            marks.append(QStringLiteral("?"));
            statement.values << id;
        }
        where += QStringLiteral(" and picfileid in (") + marks.join(u',') + u')';
    }
    if (filter.from) {
        where += QStringLiteral(" and snd_date>=?");
        statement.values << QDateTime(*filter.from, QTime(0, 0));
    }
    if (filter.to) {
        // Before the next day: the whole of the last day counts, whatever its time of day.
        where += QStringLiteral(" and snd_date<?");
        // For a last day of 31 May the bound is 1 June at midnight, which is itself left out.
        statement.values << QDateTime(filter.to->addDays(1), QTime(0, 0));
    }
    const QString columns = QStringLiteral("picfileid,filename,username,snd_b_n_fs_id,snd_date from aa_picfile where ");
    const QString order = QStringLiteral(" order by picfileid asc");
    if (sqlServer)
        statement.sql = QStringLiteral("select top %1 ").arg(filter.limit) + columns + where + order;
    else
        statement.sql =
            QStringLiteral("select ") + columns + where + order + QStringLiteral(" limit %1").arg(filter.limit);
    return statement;
}

QList<BackedUpRecord> Run(const QSqlDatabase& db, const BackedUpFilter& filter) {
    const Statement statement = Build(filter, SelectsWithTop(DbmsKindOf(db)));
    QSqlQuery query = RunSql(db, statement.sql, statement.values);
    QList<BackedUpRecord> rows;
    while (query.next()) {
        BackedUpRecord record{query.value(0).toInt(), query.value(1).toString(), query.value(2).toString(),
                              query.value(3).toString(), query.value(4).toDateTime()};
        if (Matches(record, filter.text)) rows.append(record);
    }
    return rows;
}

}  // namespace BackedUpSearch
