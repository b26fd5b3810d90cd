#pragma once

#include <QString>

class QTextStream;

// `YingceHelper --status`: whether the service runs on this machine and how it fares, from
// status.json in the runtime folder, for any local account and with no display. Exit code 2
// when it does not run (no status file, the process that wrote it is gone, or the file has not
// been rewritten for three minutes), 0 when it runs and works, 1 when it runs degraded.
// `--json`: the document itself (or {"state": "stopped", "reason": ...}), same exit codes.
namespace StatusCommand {

bool Requested(int argc, char** argv);
bool JsonRequested(int argc, char** argv);
int Run(const QString& runtimeFolder, QTextStream& out, bool json = false);

}  // namespace StatusCommand
