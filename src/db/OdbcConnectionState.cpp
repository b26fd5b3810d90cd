/*
 * Takes the ODBC handle out of Qt's driver for the platform's check, answering false where there
 * is none.
 */
#include "db/OdbcConnectionState.h"

#include <QSqlDriver>
#include <QVariant>

#include "platform/odbc_connection.h"

bool IsOdbcConnectionDead(const QSqlDatabase& db) {
    if (db.driverName() != QStringLiteral("QODBC") || !db.driver()) return false;
    // QODBC hands out its connection handle (SQLHDBC) as a pointer-sized value.
    const QVariant handle = db.driver()->handle();
    // The size check keeps the cast below from reading beyond a smaller value.
    if (!handle.isValid() || handle.metaType().sizeOf() != static_cast<qsizetype>(sizeof(void*))) return false;
    void* connection = *static_cast<void* const*>(handle.constData());
    return connection && platform::IsOdbcConnectionDead(connection);
}
