#pragma once

#include <QSqlDatabase>

// Asks the ODBC driver of an open QODBC connection whether it knows the connection to be
// dead (SQL_ATTR_CONNECTION_DEAD): the driver answers from what it saw on the last call, so
// this costs no round trip. False for other drivers and when the driver cannot tell.
bool IsOdbcConnectionDead(const QSqlDatabase& db);
