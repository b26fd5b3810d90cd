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
class UiSink;
struct WorkerContext;

// Hands the picked row's file list to every ready store, whatever another store returned (in a
// backup all at once, each store on a thread of its own; in a restore in the order Baidu, FTP,
// DingTalk), then records the row's fate (DecideRowFate: missing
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
    StoreResults CallStoresInTurn(const QList<StoreKind>& kinds);
    StoreResults CallStoresTogether(const QList<StoreKind>& kinds);
    QString Direction() const;
    // Any thread: reads the row and the context only.
    std::optional<StoreResult> CallStore(StoreKind kind, UiSink& sink) const;
    StoreResult RunDriver(StoreDriver& driver, UiSink& sink) const;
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
