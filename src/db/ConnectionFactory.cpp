#include "db/ConnectionFactory.h"

#include <QFileInfo>

#include "base/AppError.h"
#include "db/DbErrorText.h"
#include "db/DefinitionParams.h"
#include "db/OdbcConnectionState.h"
#include "db/OdbcConnectionString.h"
#include "platform/database_defaults.h"

namespace {

struct DriverSetup {
    QString qtDriver;
    QString databaseName;
};

DriverSetup SqliteSetup(const QStringList& params) {
    const QString path = DefinitionParams::Value(params, QStringLiteral("Database"));
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        throw AppError(QStringLiteral("unable to open database file: %1 does not exist").arg(path));
    }
    return {QStringLiteral("QSQLITE"), path};
}

DriverSetup OdbcSetup(const QStringList& params, const QString& odbcDriver) {
    OdbcTarget target;
    target.driver = odbcDriver;
    target.server = DefinitionParams::Value(params, QStringLiteral("Server"));
    target.database = DefinitionParams::Value(params, QStringLiteral("Database"));
    target.user = DefinitionParams::Value(params, QStringLiteral("User_Name"));
    target.password = DefinitionParams::Value(params, QStringLiteral("Password"));
    target.osAuthentication =
        platform::HasOsAuthentication() && DefinitionParams::Flag(params, QStringLiteral("OSAuthent"), false);
    return {QStringLiteral("QODBC"), OdbcConnectionString(target)};
}

DriverSetup SetupFor(const QStringList& params, const QString& odbcDriver) {
    const QString driverId = DefinitionParams::Value(params, QStringLiteral("DriverID")).trimmed();
    if (driverId.compare(QStringLiteral("SQLite"), Qt::CaseInsensitive) == 0) return SqliteSetup(params);
    if (driverId.compare(QStringLiteral("MSSQL"), Qt::CaseInsensitive) == 0) return OdbcSetup(params, odbcDriver);
    throw AppError(QStringLiteral("Unknown DriverID \"%1\" in connection definition").arg(driverId));
}

}  // namespace

QSqlDatabase OpenDefinitionConnection(const QStringList& params, const QString& odbcDriver,
                                      const QString& connectionName) {
    const DriverSetup setup = SetupFor(params, odbcDriver);
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(setup.qtDriver, connectionName);
        db.setDatabaseName(setup.databaseName);
        if (db.open()) return db;
        failure = DbErrorText(db.lastError());
    }
    QSqlDatabase::removeDatabase(connectionName);
    if (failure.isEmpty()) failure = QStringLiteral("Unable to open the database connection");
    throw AppError(failure);
}

void DropConnection(const QString& connectionName) {
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isValid()) db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

bool IsConnectionUsable(const QString& connectionName) {
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isValid() || !db.isOpen()) return false;
    return !IsOdbcConnectionDead(db);
}
