#pragma once

#include <optional>

#include "service/DispatchMessages.h"
#include "transfer/StoreDriver.h"

class FolderOutage;
class LocalDiskOutage;
class LateFiles;
class MissingRows;
struct RowInHand;
struct RowFate;
struct StoreRun;
struct WorkerContext;

// Hands the picked row's file list to every ready store in the order Baidu, FTP, DingTalk,
// whatever the store before returned, then records the row's fate (DecideRowFate: missing
// everywhere, success, or a failure counted only when every failure was a refusal), adds its
// entry and moves the worker on: ready, or waiting for the next tick after a failure. An
// error escaping (restore folder cannot be made, ...) adds "异常", records nothing, and the
// worker waits for the next tick. A backup looks at the row's files again before its
// success is recorded and sends what was written meanwhile (LateFiles); a restore row missing
// everywhere is given up only once it has been missing for a while (MissingRows). Runs on the
// worker thread.
class RowDispatcher {
public:
    RowDispatcher(const WorkerContext& context, RowInHand& row, FolderOutage& outage, LocalDiskOutage& localDisk,
                  MissingRows& missing);
    void Run();

private:
    void Prepare();
    StoreResults CallStores();
    std::optional<StoreResult> CallStore(StoreKind kind);
    StoreResult RunDriver(StoreDriver& driver);
    void SendLateFiles(LateFiles& late, StoreResults& results);
    void HoldMissingRow(RowFate& fate);
    void Conclude(const StoreResults& results);
    // Each store that ran tells the observer how it did (not after a stop or with the folder away).
    void TellStoreRuns(const StoreResults& results) const;
    QString GivenUpReason(const StoreResults& results, const RowFate& fate) const;
    void EscapedError();

    const WorkerContext& context_;
    RowInHand& row_;
    FolderOutage& outage_;
    LocalDiskOutage& localDisk_;
    MissingRows& missing_;
};
