#pragma once

#include <QString>
#include <QStringList>

#include "db/ConnectionManager.h"

class LogWriter;
class ProcessValues;
struct SetupSettings;

// The data module (TSrv_DM1): the connection manager FDMG_ConPool with its named definitions
// (the local profile database, the system database, one per account set) and the account-set
// list of the process-wide values.
class DataModule {
public:
    enum DefinitionKind { kLocalProfile = 0, kSqlServer = 1 };

    DataModule(ProcessValues& values, const SetupSettings& setup, const LogWriter& log);
    DataModule(const DataModule&) = delete;
    DataModule& operator=(const DataModule&) = delete;

    // Creation steps: remove a left-over upgrader, set the update flag and addresses, LoadProfile.
    void Create();

    // Rebuilds every definition and the account-set list. Never throws: what was registered
    // before an error stays, and the next user of a definition meets the error itself.
    void LoadProfile();

    // While the account-set list is empty and a system database is configured: reads the list
    // again (the server may have been down when the profile was loaded). Never throws;
    // returns whether the list was read.
    bool ReadAccountSetsAgain();

    // Registers a definition of the kind; registration errors are swallowed.
    void AddConnectionDef(int kind, const QString& driverId, const QString& server, const QString& database,
                          const QString& user, const QString& password, const QString& name,
                          const QString& origin = QString());

    // The parameter list of a definition, in order. For kind 0 server, user and password are
    // ignored and Database is the program folder joined with the database file name. A
    // non-empty origin (e.g. "account set 3 (总账)") is named when a value is refused.
    static QStringList ConnectionDefParams(int kind, const QString& driverId, const QString& server,
                                           const QString& database, const QString& user, const QString& password,
                                           const QString& programFolder, const QString& origin = QString());

    // How an account set is named in connection errors: "account set <id> (<name>)".
    static QString AccountSetOrigin(qint32 id, const QString& name);

    ConnectionManager& Pool() { return pool_; }
    const SetupSettings& Setup() const { return setup_; }
    const LogWriter& Log() const { return log_; }

private:
    void LoadAccountSets();
    void LoadCustomerName(const QSqlDatabase& db);

    ProcessValues& values_;
    const SetupSettings& setup_;
    const LogWriter& log_;
    ConnectionManager pool_;
};
