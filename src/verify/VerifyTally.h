#pragma once

#include <QList>
#include <QString>
#include <array>

#include "transfer/CopyState.h"
#include "transfer/StoreDriver.h"

// What a verification counted for one store.
struct StoreTally {
    StoreKind kind = StoreKind::Ftp;
    QString name;
    qint64 rows = 0;                                  // rows checked on this store
    std::array<qint64, CopyStates::kCount> states{};  // rows by their state on this store
    qint64 requests = 0;
    qint64 elapsedMs = 0;  // time spent on this store: login, listings, metadata, downloads
    QString failure;       // why the store was not (or no longer) checked; empty when it was

    qint64 Count(CopyState state) const { return states[size_t(CopyStates::Index(state))]; }
};

// A row whose copies are not all there or not all what the backup folder holds, while the
// folder still holds a file to send. A row missing a copy somewhere is sent again when the
// user agrees; one whose copies only differ is left (the stored copy may be the good one)
// unless the user asks for it by name.
struct ProblemRow {
    qint32 accountSetId = 0;
    qint32 rowId = -1;
    bool missing = true;   // a copy is missing on some store
    bool differs = false;  // a copy differs on some store
    QString fileName = {};
};

// What a verification counted, over every session of a resumed one.
struct VerifyTally {
    qint64 rows = 0;              // rows checked
    qint64 rowsWithFindings = 0;  // rows with a line in the report
    qint64 elapsedMs = 0;
    QList<StoreTally> stores;
    QStringList accountSetFailures;  // "账套名称：why its rows could not be read"
    QList<ProblemRow> problems;

    StoreTally* Store(StoreKind kind) {
        for (StoreTally& store : stores)
            if (store.kind == kind) return &store;
        return nullptr;
    }
    // Every row read was checked on every store, and no copy is missing or different.
    bool AllFine() const {
        if (!accountSetFailures.isEmpty()) return false;
        for (const StoreTally& store : stores) {
            if (!store.failure.isEmpty() || store.rows != rows) return false;
            for (CopyState state : {CopyState::Missing, CopyState::SizeDiffers, CopyState::ContentDiffers})
                if (store.Count(state) != 0) return false;
        }
        return true;
    }
};
