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
// everywhere is given up only once it has been missing for a while (MissingRows).
//
// The one row of the worker runs whole on the worker thread (Run). A backup row that is one of
// several in flight runs its stores on a thread of its own (Transfer), on its lane's drivers
// and sink, and has its fate recorded on the worker thread once they are done (Finish); it
// only ever sends the worker to wait, since the other rows' fates are theirs.
class RowDispatcher {
public:
    struct Lane {
        int index = 0;  // of the drivers (DriverSlots)
        UiSink* sink = nullptr;
    };

    RowDispatcher(const WorkerContext& context, RowInHand& row, FolderOutage& outage, LocalDiskOutage& localDisk,
                  MissingRows& missing);
    // A row in flight beside others, on the lane given.
    RowDispatcher(const WorkerContext& context, RowInHand& row, FolderOutage& outage, LocalDiskOutage& localDisk,
                  MissingRows& missing, Lane lane);
    // Transfer and Finish on the worker thread.
    void Run();
    // The stores' work, on any thread: touches the row, the lane, the stores and the clock only.
    void Transfer();
    // On the worker thread after Transfer: the fate recorded, the entries added.
    void Finish();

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
    const Lane lane_;
    const bool inFlight_;
    UiSink& sink_;
    // What Transfer leaves for Finish.
    StoreResults results_;
    bool escaped_ = false;
    std::optional<QString> escapedError_;  // the text of an error escaping, for the error log
    bool stopAsked_ = false;               // a stop was asked for by the end of the stores' work
};
