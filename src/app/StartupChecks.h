#pragma once

#include "platform/single_instance.h"

#include <QString>

#include <memory>

class InfoBox;
class LogWriter;
class ProcessValues;

// The single-instance token stays in `holder` for as long as the caller keeps it: the
// program keeps it until it ends, so the name stays taken exactly while it runs.
// MoreSoft (section Other of config.ini) other than 0 skips the check.
// Where the desktop form keeps its lock when the user has no private runtime folder: a folder
// of its own under the program folder (platform/single_instance.h).
QString InstanceLockFolder(const QString& programFolder);

bool CheckSingleInstance(const ProcessValues& values, InfoBox& box,
                         std::unique_ptr<platform::SingleInstanceToken>& holder);

// The local profile database (srvdbcfg.mdb or srvdbcfg.db) must lie in the program folder.
bool CheckDataFiles(const ProcessValues& values, InfoBox& box);

// Secrets of config.ini that this process's scope cannot open are opened with the user's own
// scope where that still works and protected again in this process's scope, for a config.ini
// this account can write; those nobody here can open are named in the error log and asked for
// again where they are shown. Nothing is shown at start; a failure is logged and the start
// goes on.
void MoveSecretsAtStart(const ProcessValues& values, const LogWriter& log);
