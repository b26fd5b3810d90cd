/*
 * Registers the program's database connections and fills the shared values with the account sets,
 * the customer name and the update addresses. Create sets the update paths and then calls
 * LoadProfile, which starts the pool's definitions afresh: the local profile first, then the
 * system database, and from its rows one definition for each account set in use.
 * ReadAccountSetsAgain repeats the server part while the list is still empty. Both catch errors
 * from reading the server, so an unreachable one leaves the list empty rather than raising an
 * exception.
 */
#include "db/DataModule.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QVariant>

#include "base/AppError.h"
#include "base/ProcessValues.h"
#include "config/SetupSettings.h"
#include "db/SqlRun.h"
#include "logs/LogWriter.h"
#include "platform/program_start.h"

namespace {

const QString kProfileFileName = QStringLiteral("srvdbcfg.db");
const QString kSystemDatabaseOrigin = QStringLiteral("the system database");

// Idle connections expire after 600000 ms, ten minutes, with 36 seconds between sweeps. OSAuthent
// travels with these settings, but OdbcSetup honours it only on a platform with such a login.
QStringList PoolParams() {
    return {QStringLiteral("POOL_CleanupTimeout=36000"), QStringLiteral("POOL_ExpireTimeout=600000"),
            QStringLiteral("POOL_MaximumItems=1000"), QStringLiteral("Pooled=True"), QStringLiteral("OSAuthent=true")};
}

}  // namespace

DataModule::DataModule(ProcessValues& values, const SetupSettings& setup, const LogWriter& log)
    : values_(values), setup_(setup), log_(log), pool_(setup) {
    pool_.SetActive(true);
}

// programFolder, webAddress and the version must already be set in values_, since the paths below
// and LoadProfile are built from them.
void DataModule::Create() {
    // Programs carry ".exe" on Windows only.
    const QString suffix = QString::fromLatin1(platform::ExecutableSuffix());
    values_.updateProgramPath = values_.programFolder + QStringLiteral("/KivUpgrader") + suffix;
    // A left-over upgrader of an earlier update; if it cannot be removed now it is next time.
    if (QFile::exists(values_.updateProgramPath)) QFile::remove(values_.updateProgramPath);
    values_.updateFlag = true;
    // With version text 1.2 the information address ends in /x64/1.2/c/clt.ini, so each version
    // looks in a folder of its own.
    const QString base = values_.webAddress + QStringLiteral("/down/upload/soft/x64/") + values_.VersionText();
    values_.updateDownloadAddress = base + QStringLiteral("/c/cltupdate") + suffix;
    values_.updateInfoAddress = base + QStringLiteral("/c/clt.ini");
    LoadProfile();
}

QStringList DataModule::ConnectionDefParams(int kind, const QString& driverId, const QString& server,
                                            const QString& database, const QString& user, const QString& password,
                                            const QString& programFolder, const QString& origin) {
    QStringList params{QStringLiteral("DriverID=") + driverId, QStringLiteral("CharacterSet=utf8")};
    if (kind == kLocalProfile) {
        params.append(QStringLiteral("Database=") + programFolder + QDir::separator() + database);
    } else {
        params.append(QStringLiteral("Server=") + server);
        params.append(QStringLiteral("Database=") + database);
        params.append(QStringLiteral("User_Name=") + user);
        params.append(QStringLiteral("Password=") + password);
        if (!origin.isEmpty()) params.append(QStringLiteral("Origin=") + origin);
    }
    return params + PoolParams();
}

// Id 3 named Main gives "account set 3 (Main)". The name is filled in last, so a percent sign
// followed by a digit inside it is not taken for a placeholder.
QString DataModule::AccountSetOrigin(qint32 id, const QString& name) {
    return QStringLiteral("account set %1 (%2)").arg(id).arg(name);
}

void DataModule::AddConnectionDef(int kind, const QString& driverId, const QString& server, const QString& database,
                                  const QString& user, const QString& password, const QString& name,
                                  const QString& origin) {
    try {
        pool_.AddDefinition(
            name, ConnectionDefParams(kind, driverId, server, database, user, password, values_.programFolder, origin));
    } catch (...) {
        // A definition that cannot be registered is met as "not found" by its first user.
    }
}

void DataModule::LoadProfile() {
    values_.accountSetCursor = 0;
    values_.accountSets.clear();
    // Old definitions go before new ones are added, so an account set no longer in use does not
    // keep its definition from the previous load.
    pool_.Close();
    pool_.DeleteDefinitions();
    AddConnectionDef(kLocalProfile, QStringLiteral("SQLite"), QString(), kProfileFileName, QString(), QString(),
                     values_.profileDefName);
    if (!values_.databaseReady || values_.db.database.isEmpty()) {
        pool_.SetActive(true);
        return;
    }
    try {
        AddConnectionDef(kSqlServer, QStringLiteral("MSSQL"), values_.db.server, values_.db.database, values_.db.user,
                         values_.db.password, values_.systemDefName, kSystemDatabaseOrigin);
        LoadAccountSets();
        pool_.SetActive(true);
    } catch (...) {
        // Shown nowhere: the service and the dialogs report the connection error when they use
        // the definition. What was registered before the error stays.
    }
}

// Returns true when the read went through, even if it found no account set; false also covers a
// list already filled and a missing configuration, where nothing is tried.
bool DataModule::ReadAccountSetsAgain() {
    if (values_.accountSets.size() != 0 || !values_.databaseReady || values_.db.database.isEmpty()) return false;
    try {
        if (!pool_.HasDefinition(values_.systemDefName))
            AddConnectionDef(kSqlServer, QStringLiteral("MSSQL"), values_.db.server, values_.db.database,
                             values_.db.user, values_.db.password, values_.systemDefName, kSystemDatabaseOrigin);
        LoadAccountSets();
        pool_.SetActive(true);
        return true;
    } catch (...) {
        return false;  // the server is still away; the caller asks again later
    }
}

void DataModule::LoadAccountSets() {
    PooledConnection work(pool_, values_.systemDefName);
    const QSqlDatabase db = work.Database();
    // The list is taken whole or not at all: a read cut short leaves it empty, to be read again.
    AccountSetList sets;
    {
        // The query sits in its own block so that it is finished before LoadCustomerName runs
        // another statement on the same connection.
        QSqlQuery query = RunSql(db, QStringLiteral("select sysinfoid,srvpwd,srvuser,databasename,srvname,versionno,"
                                                    "accountname from xt_sysinfo where useflag=0"));
        while (query.next()) {
            const qint32 id = query.value(0).toInt();
            const QString name = query.value(6).toString();
            // Indexes follow the select list: 4 is srvname, 3 databasename, 2 srvuser and 1
            // srvpwd. The definition for id 7 is named connectionDefPrefix followed by 7.
            AddConnectionDef(kSqlServer, QStringLiteral("MSSQL"), query.value(4).toString(), query.value(3).toString(),
                             query.value(2).toString(), query.value(1).toString(),
                             values_.connectionDefPrefix + QString::number(id), AccountSetOrigin(id, name));
            // ids and names grow together, so the same index in both belongs to one account set.
            sets.ids.append(id);
            sets.names.append(name);
        }
    }
    values_.accountSets = sets;
    LoadCustomerName(db);
}

void DataModule::LoadCustomerName(const QSqlDatabase& db) {
    QSqlQuery query = RunSql(db, QStringLiteral("select * from xt_userinfo order by userinfoid desc"));
    // The row with the highest userinfoid wins; an empty table clears the name.
    values_.customerName = query.next() ? query.value(QStringLiteral("username")).toString() : QString();
}
