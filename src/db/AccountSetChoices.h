#pragma once

#include <QList>
#include <QString>

#include "db/OdbcOptions.h"

struct DatabaseSettings;

// One account set as the reset dialog offers it.
struct AccountSetChoice {
    qint32 sysinfoid = 0;
    QString accountname;
};

// The account sets in use, in sysinfoid order, read from the system database over a
// connection of its own made from the database settings (not the pool). Throws AppError
// when the database cannot be reached or read.
QList<AccountSetChoice> ReadAccountSetChoices(const DatabaseSettings& db, const OdbcOptions& odbc);
