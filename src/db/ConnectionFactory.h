#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "db/OdbcOptions.h"

// Turns a connection definition into an open QSqlDatabase registered under connectionName on
// the calling thread:
//   DriverID=SQLite  QSQLITE on the file named by Database (an existing file only: the
//                    program never creates a database file)
//   DriverID=MSSQL   QODBC through the options' driver, login from Server, Database,
//                    User_Name, Password; OSAuthent=true asks for a Windows login where there
//                    is one; Origin names where the values come from in a refusal. Encrypted
//                    as the options say. The login is given up after the options' login
//                    time-out, and every statement RunSql runs on it after their query time-out.
// Throws AppError with the driver's message (DbLoginRefused when the server refused the
// login); nothing stays registered then.
QSqlDatabase OpenDefinitionConnection(const QStringList& params, const OdbcOptions& odbc,
                                      const QString& connectionName);

// The registered connection of that name (invalid when there is none), without opening it.
QSqlDatabase LookUpConnection(const QString& connectionName);

// Closes and unregisters a connection made by OpenDefinitionConnection.
void DropConnection(const QString& connectionName);

// Whether a connection given back to the pool may be handed out again: open, and not known
// by its ODBC driver to be dead, no statement on it failed. Costs no round trip to the server.
bool IsConnectionUsable(const QString& connectionName);
