#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// Runs one statement, forward only, prepared with the values bound in order. On an ODBC
// connection it is cancelled after the connection's statement time-out (OdbcOptions), and
// fails then. Throws AppError with the database's message when it fails.
QSqlQuery RunSql(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
