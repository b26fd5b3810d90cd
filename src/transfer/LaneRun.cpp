/*
 * Builds a separate run for one lane by copying the row's inputs field by field and putting in the
 * lane's own settings, sink, files and numbers.
 */
#include "transfer/LaneRun.h"

std::unique_ptr<StoreRun> LaneRun(const StoreRun& row, ServiceSettings& settings, UiSink& sink,
                                  const QStringList& files, const QList<int>& numbers) {
    auto run = std::make_unique<StoreRun>(settings, row.setup, sink, row.clock);
    run->mode = row.mode;
    run->backup = row.backup;
    run->fileList = files;
    // A field left out of these copies keeps its default in the lane, so a new row input needs a
    // line here.
    run->entryNumbers = numbers;
    run->bakPath = row.bakPath;
    run->restorePath = row.restorePath;
    run->rowId = row.rowId;
    run->rowRemoteId = row.rowRemoteId;
    run->programFolder = row.programFolder;
    run->customerName = row.customerName;
    run->stopAsked = row.stopAsked;
    run->writeErrorLog = row.writeErrorLog;
    run->budget = row.budget;  // every lane draws from the one budget of the process
    run->partFolderSuffix = row.partFolderSuffix;
    return run;
}
