#pragma once

#include <optional>

#include "service/DispatchMessages.h"
#include "transfer/StoreDriver.h"

class FolderOutage;
struct RowFate;
struct RowInHand;
struct StoreRun;
struct WorkerContext;

// Hands the picked row's file list to every ready store in the order Baidu, FTP, DingTalk,
// whatever the store before returned, then records the row's fate (DecideRowFate: missing
// everywhere, success, or a failure counted only when every failure was a refusal), adds its
// entry and moves the worker on: ready, or waiting for the next tick after a failure. An
// error escaping (restore folder cannot be made, ...) adds "异常", records nothing, and the
// worker waits for the next tick. Runs on the worker thread.
class RowDispatcher {
public:
    RowDispatcher(const WorkerContext& context, RowInHand& row, FolderOutage& outage);
    void Run();

private:
    void Prepare();
    StoreResults CallStores();
    std::optional<StoreResult> CallStore(StoreKind kind);
    StoreResult RunDriver(StoreDriver& driver);
    void Conclude(const StoreResults& results);
    // Each store that ran tells the observer how it did (not after a stop or with the folder away).
    void TellStoreRuns(const StoreResults& results) const;
    QString GivenUpReason(const StoreResults& results, const RowFate& fate) const;
    void EscapedError();

    const WorkerContext& context_;
    RowInHand& row_;
    FolderOutage& outage_;
};
