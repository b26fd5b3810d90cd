#pragma once

#include <QString>

class QTextStream;

// `YingceHelper --status`: whether the service runs on this machine and how it fares, from
// status.json in the runtime folder, for any local account and with no display. Exit code 2
// when it does not run (no status file, or the process that wrote it is gone), 0 when it runs
// and works, 1 when it runs degraded.
namespace StatusCommand {

bool Requested(int argc, char** argv);
int Run(const QString& runtimeFolder, QTextStream& out);

}  // namespace StatusCommand
