#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include "verify/VerifyRun.h"

// A verification's request, progress and outcome as JSON and back: how a window and the
// service that runs the verification for it speak of them.
namespace VerifyJson {
QJsonObject Request(const VerifyRequest& request);
VerifyRequest RequestFrom(const QJsonObject& json);
QJsonObject Progress(const VerifyProgress& progress);
VerifyProgress ProgressFrom(const QJsonObject& json);
QJsonObject Outcome(const VerifyOutcome& outcome);
VerifyOutcome OutcomeFrom(const QJsonObject& json);
QJsonArray AccountSets(const QList<VerifyAccountSet>& sets);
QList<VerifyAccountSet> AccountSetsFrom(const QJsonArray& json);
QJsonArray Problems(const QList<ProblemRow>& rows);
QList<ProblemRow> ProblemsFrom(const QJsonArray& json);
}  // namespace VerifyJson
