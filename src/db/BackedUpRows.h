#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// A row of aa_picfile recorded as backed up (snd_state 1), as a verification reads it.
struct BackedUpRow {
    qint32 id = -1;
    QString fileName;
    QString customName;
    QString remoteIds;
};

namespace BackedUpRows {

// The next rows after the id, in id order, at most `limit` of them: "select top N" on
// SQL Server, "limit N" on the engines that read it. Throws AppError.
QList<BackedUpRow> ReadAfter(const QSqlDatabase& db, qint32 afterId, int limit);

// How many rows come after the id. Throws AppError.
qint64 CountAfter(const QSqlDatabase& db, qint32 afterId);

// The statement ReadAfter runs.
QString SelectSql(qint32 afterId, int limit, bool sqlServer);

}  // namespace BackedUpRows
