#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "db/ConnectionManager.h"
#include "db/OdbcOptions.h"

// A connection made from a parameter list of its own, outside the pool (the database dialog's
// connection test and its account-set list): opened in the constructor, closed and removed in
// the destructor, on the same thread. The parameters are those of a definition ("DriverID=MSSQL",
// "Server=", "Database=", "User_Name=", "Password=", ...); without "OSAuthent=true" the given
// login is used. Throws AppError with the driver's message when the connection cannot be made,
// DbLoginRefused when the server refused the login.
class DirectConnection {
public:
    DirectConnection(const QStringList& params, const OdbcOptions& odbc);
    ~DirectConnection();
    DirectConnection(const DirectConnection&) = delete;
    DirectConnection& operator=(const DirectConnection&) = delete;

    QSqlDatabase Database() const;
    DbmsKind Kind() const { return DbmsKindOf(Database()); }

private:
    QString connectionName_;
};
