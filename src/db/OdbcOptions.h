#pragma once

#include <QString>
#include <optional>
#include <utility>

struct SetupSettings;

// How connections to the business databases are made: the ODBC driver, the time-outs of a
// login and of one statement (seconds) and the encryption of the line. Made from the
// installation settings; a driver name alone (a test, a caller that has no setup) keeps the
// defaults, which encrypt wherever the driver can.
struct OdbcOptions {
    OdbcOptions(QString driverName) : driver(std::move(driverName)) {}  // NOLINT: a name is enough
    static OdbcOptions From(const SetupSettings& setup);

    QString driver;
    int loginTimeoutSeconds = 15;
    int queryTimeoutSeconds = 60;
    std::optional<bool> encrypt;  // unset: the driver's default (EncryptsByDefault)
    bool trustServerCertificate = false;
    QString caFile;  // FreeTDS: the authorities the server's certificate is checked against
};

// The property of an ODBC connection's driver object that holds its statement time-out
// (seconds), for the statements RunSql runs on it.
inline constexpr char kQueryTimeoutProperty[] = "yingceQueryTimeoutSeconds";

// Set on an ODBC connection's driver object when a statement on it failed. Some drivers
// report a lost line on a prepared statement without marking the connection dead, so the
// pool closes such a connection instead of handing it out again.
inline constexpr char kStatementFailedProperty[] = "yingceStatementFailed";
