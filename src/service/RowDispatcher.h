#pragma once

#include <optional>

#include "service/DispatchMessages.h"
#include "transfer/StoreDriver.h"

class TransferService;

// Hands the picked row's file list to every ready store in the order Baidu, FTP, DingTalk,
// whatever the store before returned, then records the row's fate (DecideRowFate: missing
// everywhere, success, or a failure counted only when every failure was a refusal) and
// adds its entry. An error escaping (restore folder cannot be made, ...) adds "异常",
// records nothing, and the worker waits for the next tick. Runs on the worker thread.
class RowDispatcher {
public:
    explicit RowDispatcher(TransferService& service);
    void Run();

private:
    void Prepare();
    StoreResults CallStores();
    std::optional<StoreResult> CallStore(StoreKind kind);
    void Conclude(const StoreResults& results);
    void EscapedError();

    TransferService& service_;
};
