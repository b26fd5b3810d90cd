#pragma once

#include <QString>

#include "verify/VerifyRun.h"

// The texts a verification ends with, for the dialog, the transfer list and the command line.
namespace VerifySummary {

// Several lines: how it ended, the rows, a line per store with its counts, speed and
// requests per row, the account sets and stores that could not be checked, the report.
QString Text(const VerifyOutcome& outcome);

// How it ended, in one sentence ("备份校验完成：共校验100条……").
QString Headline(const VerifyOutcome& outcome);

// A copy was found missing or different on some store.
bool HasProblem(const VerifyTally& tally);

// One line for the transfer list.
QString ListText(const VerifyOutcome& outcome);

// "ftp服务器：校验100条，正常98条，缺失1条，…；每分钟6000条，每条0.02次请求".
QString StoreLine(const StoreTally& store);

// The command line's exit code: 0 every copy checked is fine, 1 a copy is missing or
// different, 2 the verification could not run or did not check every row on every store
// (stopped, a store or an account set left out).
int ExitCode(const VerifyOutcome& outcome);

}  // namespace VerifySummary
