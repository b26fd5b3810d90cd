#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

#include "transfer/StoreDriver.h"

class QTextStream;

// The command line of a restore of chosen pictures without a window:
//   YingceHelper --restore [--account-set ID] (--row ID … | --name TEXT | --missing)
//                [--from DATE] [--to DATE] [--store ftp|baidu|dingtalk] [--target FOLDER]
//                [--report FILE]
struct RestoreCommandLine {
    std::optional<qint32> accountSetId;  // nothing: every account set
    QList<qint32> rowIds;
    QString name;
    bool missing = false;
    std::optional<QDate> from;
    std::optional<QDate> to;
    std::optional<StoreKind> store;  // nothing: the first that holds a complete copy
    QString targetFolder;            // absolute; empty: the backup folder
    QString reportPath;              // absolute; empty: a new report in the reports folder
    QString error;                   // the command line cannot be used: why
};

namespace RestoreCommand {

// Whether the arguments ask for a restore (checked before any application object exists).
bool Requested(int argc, char** argv);

// The options (the program name first, as QCoreApplication::arguments() gives it). The row
// ids may follow one --row or each come with one.
RestoreCommandLine Parse(const QStringList& arguments);

// The restore as a start reads the installation, without a window and beside a running tray
// program. Prints the progress on err and the summary on out; returns the exit code (0 every
// row came back, 1 some did not or none matched, 2 it could not run).
int Run(const RestoreCommandLine& line, const QString& programFolder, QTextStream& out, QTextStream& err);

}  // namespace RestoreCommand
