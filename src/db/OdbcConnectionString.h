#pragma once

#include <QString>

// What an ODBC connection to a business database is made from.
struct OdbcTarget {
    QString driver;  // ODBC driver name, e.g. "SQL Server", "FreeTDS", "PostgreSQL Unicode"
    QString server;  // "host", "host,port" or "host\instance"
    QString database;
    QString user;
    QString password;
    bool osAuthentication = false;  // ask the driver for a Windows login instead of user and password
};

// A value wrapped in braces with every "}" doubled: inside braces ";" and "=" are plain
// characters, so the value cannot end early and add attributes of its own.
QString OdbcBraced(const QString& value);

// The SQLDriverConnect string for the target, in the form the named driver understands:
//   SQL Server drivers: DRIVER={..};SERVER={..};DATABASE={..};UID={..};PWD={..};
//   FreeTDS:            the same plus TDS_Version={7.4};ClientCharset={UTF-8}; (it reads
//                       "host,port" and "host\instance" in SERVER itself)
//   psqlODBC:           "host,port" split into SERVER and Port; psqlODBC removes braces only
//                       from PWD, so the other values go unbraced and a value holding ";", "{"
//                       or "}" is refused.
// Throws AppError when a value cannot be passed safely, and for any value holding ".dsn"
// (the ODBC layer would take the whole string for a file DSN).
QString OdbcConnectionString(const OdbcTarget& target);
