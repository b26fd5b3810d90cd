#pragma once

#include <QString>
#include <optional>

// What an ODBC connection to a business database is made from.
struct OdbcTarget {
    QString driver;  // ODBC driver name, e.g. "SQL Server", "FreeTDS", "PostgreSQL Unicode"
    QString server;  // "host", "host,port" or "host\instance"
    QString database;
    QString user;
    QString password;
    bool osAuthentication = false;  // ask the driver for a Windows login instead of user and password
    // Whether the login and the session travel encrypted; unset takes the driver's default
    // (EncryptsByDefault). Not used for PostgreSQL drivers.
    std::optional<bool> encrypt;
    // Microsoft drivers: accept a certificate no trusted authority signed (a self-signed one).
    bool trustServerCertificate = false;
    // Where the values come from (e.g. "account set 3 (总账)"), named when one is refused.
    QString origin;
    // FreeTDS: the section of freetds.conf that holds the server (FreeTdsServerSection), used
    // instead of SERVER.
    QString freeTdsSection;
};

bool IsFreeTdsDriver(const QString& driver);

// Whether the named driver encrypts when setup.ini does not say: the Microsoft drivers
// ("ODBC Driver 17/18 for SQL Server", ...) and FreeTDS do; the legacy "SQL Server" driver
// cannot speak the TLS versions servers accept today, so it does not.
bool EncryptsByDefault(const QString& driver);

// A value wrapped in braces with every "}" doubled: inside braces ";" and "=" are plain
// characters, so the value cannot end early and add attributes of its own.
QString OdbcBraced(const QString& value);

// The SQLDriverConnect string for the target, in the form the named driver understands:
//   Microsoft drivers:  DRIVER={..};SERVER={..};DATABASE={..};UID={..};PWD={..}; in the
//                       standard braced form, then Encrypt=yes|no;TrustServerCertificate=yes|no;
//                       (the legacy "SQL Server" driver gets the two only when asked to encrypt)
//   FreeTDS:            the same login plus TDS_Version={7.4};ClientCharset={UTF-8}; and
//                       Encryption=require; when encrypting (it reads "host,port" and
//                       "host\instance" in SERVER itself). FreeTDS ends a braced value at the
//                       first "};" and keeps a doubled "}" doubled, so a value holding "{", "}"
//                       or ";" is refused. With a freetds.conf section, Servername={..} takes
//                       the place of SERVER.
//   psqlODBC:           "host,port" split into SERVER and Port; psqlODBC removes braces only
//                       from PWD, so the other values go unbraced and a value holding ";", "{"
//                       or "}" is refused.
// Throws AppError, naming the attribute and the target's origin but never the value, when a
// value cannot be passed safely, and for any value holding ".dsn" (the ODBC layer would take
// the whole string for a file DSN).
QString OdbcConnectionString(const OdbcTarget& target);
