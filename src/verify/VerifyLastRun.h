#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "verify/VerifyRun.h"

class LogWriter;

// The verification that ended last, as the notices and the daily summary tell of it: one small
// file in the reports folder (last-verification.json), replaced whole at the end of every run,
// from the dialog and from the command line alike.
struct VerifyLastRun {
    QDateTime endedAt;
    bool finished = false;
    bool allFine = false;   // finished, every copy checked, none missing or different
    bool problems = false;  // a copy missing or different on some store
    QString headline;       // VerifySummary::Headline
    QString reportName;     // the report's file name, empty when there is none

    static QString Path(const QString& programFolder);
    static VerifyLastRun Of(const VerifyOutcome& outcome, const QDateTime& endedAt);
    // A failure to write is an error record, never an error of the verification.
    void Save(const QString& programFolder, const LogWriter& log) const;
    // Nothing when no verification has ended yet or the file cannot be read.
    static std::optional<VerifyLastRun> Load(const QString& programFolder);
};
