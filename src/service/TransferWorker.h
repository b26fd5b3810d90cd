#pragma once

#include <QtGlobal>
#include <optional>

#include "db/ConnectionManager.h"
#include "service/SettledFiles.h"

class ProcessValues;
class TransferService;
struct PendingRow;
struct TransferState;

// The transfer worker's thread body: a loop of about 200 ms passes that picks one account
// set at a time (at most once per pick interval, 2 s unless
// setup.ini says otherwise), selects its oldest pending row, hands the row to the
// row dispatcher and waits for the next tick of the free-running 60-second clock after a
// failure. Lives on the worker thread, which owns its database connection.
//
//   state 1 (ready) --pick: row with files--> 2 (picked) --dispatch--> 1 (done) or 3 (failed)
//   3 (failed), 2 (error escaped) --60-second tick--> 1
class TransferWorker {
public:
    explicit TransferWorker(TransferService& service);
    ~TransferWorker();
    TransferWorker(const TransferWorker&) = delete;
    TransferWorker& operator=(const TransferWorker&) = delete;

    // Runs until the stop request is no longer 0, then sets it to 2.
    void Run();

private:
    void Begin();
    void Pass();
    void PassPick();
    void PassProcess();
    void Finish();
    void Tick(int intervalSeconds, int markKind);
    void Pause();
    qint64 NowSeconds();

    // Pick (WorkerPick.cpp).
    void Pick();
    bool ReadAccountSetsAgain();
    void ReadPendingRow(qint32 accountSetId);
    // Whether the pick is done with the row; false when its files are still being written
    // and the pick may look at the next row.
    bool TakeRow(qint32 accountSetId, const PendingRow& row);
    bool ListBackupFiles(qint32 accountSetId, const PendingRow& row);

    TransferService& service_;
    TransferState& state_;
    ProcessValues& values_;
    std::optional<PooledConnection> connection_;
    SettledFiles settled_;
};
