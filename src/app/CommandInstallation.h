#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "base/ProcessValues.h"
#include "config/ServiceSettings.h"
#include "config/SetupSettings.h"
#include "logs/LogWriter.h"
#include "transfer/StoreDriver.h"
#include "verify/VerifyRun.h"

class DataModule;
class ConnectionManager;

// What a command without a window reads of the installation, as a start of the program
// does: setup.ini, the saved database login of srvdbcfg.db, the account sets of the system
// database (with a data module of its own), config.ini.
class CommandInstallation {
public:
    explicit CommandInstallation(const QString& programFolder);
    ~CommandInstallation();

    // Empty when the database and config.ini are read, else why not.
    QString Open();
    // The account set of the id, or every one; empty with why when there is no such set.
    QList<VerifyAccountSet> AccountSets(std::optional<qint32> id, QString& why) const;
    // The stores config.ini enables and has ready, in the order the service calls them.
    QList<StoreKind> ReadyStores() const;

    const QString& ProgramFolder() const { return values_.programFolder; }
    const ServiceSettings& Settings() const { return settings_; }
    const SetupSettings& Setup() const { return setup_; }
    const LogWriter& Log() const { return log_; }
    ConnectionManager& Pool();

private:
    QString ConnectDatabase();

    ProcessValues values_;
    SetupSettings setup_;
    LogWriter log_;
    ServiceSettings settings_;
    std::unique_ptr<DataModule> data_;
};
