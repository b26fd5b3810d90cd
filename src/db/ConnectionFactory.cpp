/*
 * Opens, looks up, checks and drops named Qt database connections. A definition's parameters first
 * become a DriverSetup, chosen by DriverID, and only then is a connection registered and opened,
 * so a bad definition fails with nothing registered. Registration, lookup and removal share one
 * mutex, while open and close run outside it so that a slow server does not hold up other threads.
 * An opened connection stays registered until DropConnection is called with its name.
 */
#include "db/ConnectionFactory.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <mutex>

#include "base/AppError.h"
#include "db/DbErrorText.h"
#include "db/DbLoginRefusal.h"
#include "db/DefinitionParams.h"
#include "db/FreeTdsServerSection.h"
#include "db/OdbcConnectionState.h"
#include "db/OdbcConnectionString.h"
#include "platform/database_defaults.h"

namespace {

// What Qt needs to open a connection, whatever the engine; a queryTimeoutSeconds of 0 means no
// time-out is set on the driver.
struct DriverSetup {
    QString qtDriver;
    QString databaseName;
    QString connectOptions;
    int queryTimeoutSeconds = 0;
};

DriverSetup SqliteSetup(const QStringList& params) {
    const QString path = DefinitionParams::Value(params, QStringLiteral("Database"));
    // QSQLITE creates a missing file on opening, so the check has to come before the connection is
    // opened.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        throw AppError(QStringLiteral("unable to open database file: %1 does not exist").arg(path));
    }
    return {QStringLiteral("QSQLITE"), path, {}, 0};
}

DriverSetup OdbcSetup(const QStringList& params, const OdbcOptions& odbc) {
    OdbcTarget target;
    target.driver = odbc.driver;
    target.server = DefinitionParams::Value(params, QStringLiteral("Server"));
    target.database = DefinitionParams::Value(params, QStringLiteral("Database"));
    target.user = DefinitionParams::Value(params, QStringLiteral("User_Name"));
    target.password = DefinitionParams::Value(params, QStringLiteral("Password"));
    // OSAuthent counts only on a platform that has such a login; elsewhere the flag is not even
    // read. The user and password are filled in either way.
    target.osAuthentication =
        platform::HasOsAuthentication() && DefinitionParams::Flag(params, QStringLiteral("OSAuthent"), false);
    target.encrypt = odbc.encrypt;
    target.trustServerCertificate = odbc.trustServerCertificate;
    target.origin = DefinitionParams::Value(params, QStringLiteral("Origin"));
    if (IsFreeTdsDriver(target.driver) && !odbc.caFile.isEmpty()) {
        // An explicit encrypt option wins over the driver's own default.
        target.freeTdsSection =
            FreeTdsServerSection(target.server, odbc.caFile, target.encrypt.value_or(EncryptsByDefault(target.driver)));
    }
    // A login that gets no answer, and a request outside a statement (a commit) on a
    // connection whose other end is gone, end after their time-outs.
    const QString options = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%2")
                                .arg(odbc.loginTimeoutSeconds)
                                .arg(odbc.queryTimeoutSeconds);
    return {QStringLiteral("QODBC"), OdbcConnectionString(target), options, odbc.queryTimeoutSeconds};
}

// Letter case and surrounding spaces in DriverID do not matter, so mssql selects ODBC; any value
// but the two known ones throws.
DriverSetup SetupFor(const QStringList& params, const OdbcOptions& odbc) {
    const QString driverId = DefinitionParams::Value(params, QStringLiteral("DriverID")).trimmed();
    if (driverId.compare(QStringLiteral("SQLite"), Qt::CaseInsensitive) == 0) return SqliteSetup(params);
    if (driverId.compare(QStringLiteral("MSSQL"), Qt::CaseInsensitive) == 0) return OdbcSetup(params, odbc);
    throw AppError(QStringLiteral("Unknown DriverID \"%1\" in connection definition").arg(driverId));
}

// Qt's list of named connections is guarded by a read-write lock of its own, which the
// Windows build's threads were seen to leave waiting for each other for good (a window timer
// looking a connection up while a start added one, under Wine). Its calls are short, so they
// take turns here and the toolkit's lock never waits; opening and closing stay outside.
std::mutex& RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}

QSqlDatabase Register(const QString& qtDriver, const QString& connectionName) {
    const std::lock_guard lock(RegistryMutex());
    return QSqlDatabase::addDatabase(qtDriver, connectionName);
}

void Unregister(const QString& connectionName) {
    const std::lock_guard lock(RegistryMutex());
    QSqlDatabase::removeDatabase(connectionName);
}

}  // namespace

QSqlDatabase LookUpConnection(const QString& connectionName) {
    const std::lock_guard lock(RegistryMutex());
    // The false keeps Qt from opening a closed connection as a side effect of the lookup.
    return QSqlDatabase::database(connectionName, false);
}

QSqlDatabase OpenDefinitionConnection(const QStringList& params, const OdbcOptions& odbc,
                                      const QString& connectionName) {
    const DriverSetup setup = SetupFor(params, odbc);
    QString failure;
    bool loginRefused = false;
    {
        // db lives in a block of its own because Qt wants no QSqlDatabase copy left when the name
        // is removed; the error is therefore read into failure and loginRefused before the block
        // ends.
        QSqlDatabase db = Register(setup.qtDriver, connectionName);
        db.setDatabaseName(setup.databaseName);
        db.setConnectOptions(setup.connectOptions);
        if (db.open()) {
            // The property sits on the driver, which all handles of this connection share.
            if (setup.queryTimeoutSeconds > 0)
                db.driver()->setProperty(kQueryTimeoutProperty, setup.queryTimeoutSeconds);
            return db;
        }
        failure = DbErrorText(db.lastError());
        loginRefused = IsLoginRefusal(db.lastError());
    }
    Unregister(connectionName);
    if (failure.isEmpty()) failure = QStringLiteral("Unable to open the database connection");
    if (loginRefused) throw DbLoginRefused(failure);
    throw AppError(failure);
}

// The handle is gone before Unregister, as in OpenDefinitionConnection. An unknown name gives an
// invalid handle, and the call then does nothing.
void DropConnection(const QString& connectionName) {
    {
        QSqlDatabase db = LookUpConnection(connectionName);
        if (db.isValid()) db.close();
    }
    Unregister(connectionName);
}

bool IsConnectionUsable(const QString& connectionName) {
    const QSqlDatabase db = LookUpConnection(connectionName);
    if (!db.isValid() || !db.isOpen()) return false;
    // Unset, the property reads as false, so a connection with no recorded failure goes on to the
    // last check.
    if (db.driver() && db.driver()->property(kStatementFailedProperty).toBool()) return false;
    return !IsOdbcConnectionDead(db);
}
