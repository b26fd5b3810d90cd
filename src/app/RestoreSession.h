#pragma once

#include <QString>

#include "app/CommandInstallation.h"
#include "restore/RestoreRun.h"

class QTextStream;
struct RestoreCommandLine;

// A restore of chosen pictures from the command line: the search, then the restore of what
// it found, over what a start of the program reads.
class RestoreSession {
public:
    explicit RestoreSession(const QString& programFolder) : installation_(programFolder) {}

    int Run(const RestoreCommandLine& line, QTextStream& out, QTextStream& err);

private:
    // Empty when the request is ready, else why the restore cannot run.
    QString Prepare(const RestoreCommandLine& line, RestoreRequest& request, QTextStream& err);
    RestoreOutcome RunWithSignals(RestoreRun& run, QTextStream& err);

    CommandInstallation installation_;
    bool accountSetUnread_ = false;  // an account set could not be searched: not every match came back
};
