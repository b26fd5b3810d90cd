#pragma once

#include <array>

#include "service/DispatchMessages.h"
#include "transfer/StoreDriver.h"

class TransferService;

// Hands the picked row's file list to every ready store in the order Baidu, FTP, DingTalk,
// whatever the store before returned, then records the row's outcome and adds its entry:
//   missing on the stores (restore, M_flag1 1) -> final failure, worker ready
//     (every store that ran reported every entry missing: a file one store lacks and
//     another brings back is not missing)
//   restore without the picture itself         -> final failure, worker ready
//     (no store that ran brought back the first entry: variants alone never make a row done)
//   every result empty                         -> success, worker ready
//   otherwise                                  -> failure (counted unless network, authorization or stop), worker waits
//   an error escaping (restore folder cannot be made, ...)
//                                              -> "异常", nothing recorded, worker waits
// Runs on the worker thread.
class RowDispatcher {
public:
    explicit RowDispatcher(TransferService& service);
    void Run();

private:
    void Prepare();
    StoreResults CallStores();
    QString CallStore(StoreKind kind);
    void Conclude(const StoreResults& results);
    bool MissingEverywhere() const;
    bool MainRestored() const;
    void Finish(int entryKind, const QString& message, int workerState);
    void EscapedError();

    TransferService& service_;
    // Entries each store reported missing in this attempt; -1 for a store not called.
    std::array<int, 3> missingByStore_{-1, -1, -1};
    std::array<bool, 3> mainMissingByStore_{};
};
