#pragma once

#include <QString>
#include <memory>

#include "base/ProcessValues.h"
#include "config/ServiceSettings.h"
#include "config/SetupSettings.h"
#include "logs/LogWriter.h"
#include "verify/VerifyRun.h"

class DataModule;
class QTextStream;
struct VerifyCommandLine;

// A verification from the command line, over what a start of the program reads: setup.ini,
// the saved database login, the account sets of the system database (with a data module of
// its own), config.ini.
class VerifySession {
public:
    explicit VerifySession(const QString& programFolder);
    ~VerifySession();

    int Run(const VerifyCommandLine& line, QTextStream& out, QTextStream& err);

private:
    // Empty when the account sets and stores are known, else why the verification cannot run.
    QString Prepare(const VerifyCommandLine& line, VerifyRequest& request);
    QString ConnectDatabase();
    QString ChooseAccountSets(const VerifyCommandLine& line, VerifyRequest& request) const;
    QString ChooseStores(VerifyRequest& request) const;
    VerifyOutcome RunWithSignals(VerifyRun& run, QTextStream& err);

    ProcessValues values_;
    SetupSettings setup_;
    LogWriter log_;
    ServiceSettings settings_;
    std::unique_ptr<DataModule> data_;
};
