#pragma once

#include <QString>
#include <memory>

#include "app/CommandInstallation.h"
#include "verify/VerifyRun.h"

class QTextStream;
struct VerifyCommandLine;

// A verification from the command line, over what a start of the program reads.
class VerifySession {
public:
    explicit VerifySession(const QString& programFolder);
    ~VerifySession();

    int Run(const VerifyCommandLine& line, QTextStream& out, QTextStream& err);

private:
    // Empty when the account sets and stores are known, else why the verification cannot run.
    QString Prepare(const VerifyCommandLine& line, VerifyRequest& request);
    VerifyOutcome RunWithSignals(VerifyRun& run, QTextStream& err);

    CommandInstallation installation_;
};
