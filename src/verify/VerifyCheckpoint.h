#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "verify/VerifyTally.h"

// Where a verification that did not finish stopped, so that the next one with the same
// scope goes on after the last row checked: the report it writes and the length of that
// report after the last complete batch, the account set and row reached, and what was
// counted. One file in the reports folder, replaced whole at every batch.
struct VerifyCheckpoint {
    QString scope;  // account sets, stores and the content share, as ScopeKey gives them
    QString reportPath;
    qint64 reportBytes = 0;
    int accountSetIndex = 0;
    qint32 lastRowId = 0;
    VerifyTally tally;

    // Throws AppError when it cannot be written.
    void Save(const QString& path) const;
    // Nothing when there is no such file or it cannot be read.
    static std::optional<VerifyCheckpoint> Load(const QString& path);
};

// The tally as JSON and back (the checkpoint's file, the service's answer to a window).
QJsonObject TallyJson(const VerifyTally& tally);
VerifyTally TallyFrom(const QJsonObject& json);
