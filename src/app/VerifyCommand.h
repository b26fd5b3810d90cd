#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QTextStream;

// The command line of a verification without a window:
//   YingceHelper --verify [--account-set ID] [--deep | --sample PERCENT] [--report FILE]
//                         [--requeue] [--restart]
struct VerifyCommandLine {
    std::optional<qint32> accountSetId;  // nothing: every account set
    int contentPercent = 0;              // --deep: 100
    QString reportPath;                  // absolute; empty: a new report in the reports folder
    bool requeue = false;                // make the rows with a missing copy pending again
    bool restart = false;                // do not go on from a stopped verification
    QString error;                       // the command line cannot be used: why
};

namespace VerifyCommand {

// Whether the arguments ask for a verification (checked before any application object exists,
// so that it never needs a display).
bool Requested(int argc, char** argv);

// The options of a verification command line (the program name first, as
// QCoreApplication::arguments() gives it).
VerifyCommandLine Parse(const QStringList& arguments);

// The verification as a start does it, without a window and without the single-instance
// check (the tray program may be running): setup.ini, the saved database login of srvdbcfg.db
// and config.ini in the program folder, its own database connections and store logins. Prints
// the progress on err and the summary on out; returns the exit code (0 every copy checked is
// fine, 1 a copy is missing or different, 2 it could not run or did not finish).
int Run(const VerifyCommandLine& line, const QString& programFolder, QTextStream& out, QTextStream& err);

}  // namespace VerifyCommand
