#pragma once

#include <QSqlError>
#include <QString>

// The database's own message where there is one (what the server or the ODBC driver said),
// else Qt's description of the failed step.
inline QString DbErrorText(const QSqlError& error) {
    const QString database = error.databaseText().trimmed();
    return database.isEmpty() ? error.driverText().trimmed() : database;
}
