#pragma once

#include <QSqlError>

#include "base/AppError.h"

// A connection the server refused for its login (user name or password), told apart from
// every other failure to connect by the server's error number, whatever language the
// server speaks. Its message is the driver's, as for any other failed connection.
class DbLoginRefused : public AppError {
public:
    using AppError::AppError;
};

// Whether a failed open was SQL Server refusing the login: native error 18456 among the
// error's native codes. Qt gives one code per diagnostic record, joined by ";" where it
// keeps more than one (older versions keep only the last record's).
bool IsLoginRefusal(const QSqlError& error);
