#pragma once

#include <QJsonArray>
#include <QJsonObject>

#include "restore/RestoreRun.h"
#include "restore/RestoreSearch.h"

// A restore's search, found rows and progress as JSON and back: how a window and the service
// that searches and restores for it speak of them.
namespace RestoreJson {
QJsonObject Query(const RestoreQuery& query);
RestoreQuery QueryFrom(const QJsonObject& json);
QJsonObject Row(const FoundRow& row);
FoundRow RowFrom(const QJsonObject& json);
QJsonObject Progress(const RestoreProgress& progress);
RestoreProgress ProgressFrom(const QJsonObject& json);
}  // namespace RestoreJson
