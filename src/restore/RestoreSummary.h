#pragma once

#include <QString>

#include "restore/RestoreRun.h"

namespace RestoreSummary {

// "共3条：已找回2条（ftp服务器2条），未找回1条，共4096字节。报告：..." or why it could not run.
QString Text(const RestoreOutcome& outcome);

// 0 every row asked for came back, 1 some did not (or none matched, or a stop), 2 the
// restore could not run.
int ExitCode(const RestoreOutcome& outcome);

}  // namespace RestoreSummary
