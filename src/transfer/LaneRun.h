#pragma once

#include <QList>
#include <QStringList>
#include <memory>

#include "transfer/StoreRun.h"

// A lane's run over its share of a row's files (with their item numbers in the row): the row's
// inputs, its stop query, error log and bandwidth budget, the given settings and sink.
std::unique_ptr<StoreRun> LaneRun(const StoreRun& row, ServiceSettings& settings, UiSink& sink,
                                  const QStringList& files, const QList<int>& numbers);
