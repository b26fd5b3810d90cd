#pragma once

#include <QList>
#include <QMap>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "restore/FoundRow.h"
#include "transfer/StoreMakers.h"

// Which of the found rows' files each store holds, asked with the verification's checkers:
// one checker per store, opened once (its login and, where the store lists, one listing of
// its folder), then the rows in batches, each file looked up in the listing or among the
// metadata of the row's recorded ids; never one request per file where a listing serves.
// Read-only on every store.
//
// Each file is put to the checker as a row of its own with no local copy, so the checker's
// verdict on it is "present, nothing to compare with" or "missing", whatever the backup
// folder holds.
class StoreHoldings {
public:
    static constexpr int kBatchRows = 100;

    StoreHoldings(CheckerMaker makeChecker, CheckerContext context);

    // Fills rows[i].stores[kind] for each store; a store that cannot be opened or fails on a
    // batch says why in the holdings of the rows it could not answer. Throws VerifyStopped.
    void Ask(const QList<StoreKind>& kinds, QList<FoundRow>& rows);
    // Any thread.
    void RequestStop();
    // Requests sent to the store so far.
    qint64 Requests(StoreKind kind) const { return requests_.value(kind); }

private:
    void AskStore(StoreKind kind, QList<FoundRow>& rows);
    void AskBatch(CopyChecker& checker, StoreKind kind, QList<FoundRow>& rows, qsizetype from, qsizetype to);

    CheckerMaker makeChecker_;
    CheckerContext context_;
    std::atomic<bool> stop_{false};
    std::mutex checkerMutex_;
    CopyChecker* running_ = nullptr;
    QMap<StoreKind, qint64> requests_;
};
