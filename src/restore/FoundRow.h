#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include "db/BackedUpSearch.h"
#include "transfer/StoreDriver.h"
#include "verify/VerifyRun.h"

// What one store answered about a found row's files.
struct StoreHolding {
    bool asked = false;
    QString failure;    // the store could not be asked: why
    QStringList names;  // the row's files it holds (the file and its variants), in their order

    bool HoldsFile(const QString& name) const { return names.contains(name); }
};

// A row recorded as backed up that a search found, with what the backup folder and the
// stores say about its files.
struct FoundRow {
    VerifyAccountSet accountSet;
    BackedUpRecord record;
    QString unsafeReason;            // the file name cannot be a local file name: why
    QStringList localVariants = {};  // the row's files in the backup folder now
    bool missingHere = false;        // the row's own file is not in the backup folder now
    QMap<StoreKind, StoreHolding> stores = {};

    // Every file the row is known to have: in the backup folder or on a store asked, in the
    // order of the file and its variants.
    QStringList Variants() const;
    // The store holds the row's own file and every other file known of the row.
    bool CompleteOn(StoreKind kind) const;
};
