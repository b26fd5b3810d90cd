#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// Runs one statement, forward only: directly when it has no values, else prepared with the
// values bound in order. Throws AppError with the database's message when it fails.
QSqlQuery RunSql(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
