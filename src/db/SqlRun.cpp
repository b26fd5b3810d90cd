#include "db/SqlRun.h"

#include <QSqlDriver>
#include <QSqlResult>
#include <QVariant>

#include "base/AppError.h"
#include "db/DbErrorText.h"
#include "db/OdbcOptions.h"
#include "platform/odbc_connection.h"

namespace {

// The statement of an ODBC connection gets the connection's time-out before it runs, so a
// statement held up by a lock, or by a server that went away, fails instead of waiting for
// ever. Only ODBC statements have one; the driver hands out its handle (SQLHSTMT) once the
// statement is prepared.
void LimitStatementTime(const QSqlDatabase& db, const QSqlQuery& query) {
    if (db.driverName() != QStringLiteral("QODBC") || !db.driver() || !query.result()) return;
    const int seconds = db.driver()->property(kQueryTimeoutProperty).toInt();
    const QVariant handle = query.result()->handle();
    if (seconds <= 0 || !handle.isValid() || handle.metaType().sizeOf() != qsizetype(sizeof(void*))) return;
    if (void* statement = *static_cast<void* const*>(handle.constData()))
        platform::SetOdbcQueryTimeout(statement, seconds);
}

void MarkFailedStatement(const QSqlDatabase& db) {
    if (db.driverName() == QStringLiteral("QODBC") && db.driver())
        db.driver()->setProperty(kStatementFailedProperty, true);
}

}  // namespace

QSqlQuery RunSql(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Always prepared, so that the statement exists (and takes its time-out) before it runs.
    bool ok = query.prepare(sql);
    if (ok) {
        LimitStatementTime(db, query);
        for (const QVariant& value : values) query.addBindValue(value);
        ok = query.exec();
    }
    if (!ok) {
        MarkFailedStatement(db);
        throw AppError(DbErrorText(query.lastError()));
    }
    return query;
}
