/*
 * Works out from the answers of the folder and the stores which files a row has, and whether one
 * store holds them all.
 */
#include "restore/FoundRow.h"

#include "transfer/FileNames.h"

QStringList FoundRow::Variants() const {
    QStringList known;
    if (!unsafeReason.isEmpty()) return known;
    for (const QString& name : FileNames::Variants(record.fileName)) {
        bool somewhere = localVariants.contains(name);
        for (const StoreHolding& holding : stores) somewhere = somewhere || holding.HoldsFile(name);
        if (somewhere) known.append(name);
    }
    return known;
}

bool FoundRow::CompleteOn(StoreKind kind) const {
    const auto holding = stores.constFind(kind);
    if (holding == stores.constEnd() || !holding->HoldsFile(record.fileName)) return false;
    // Names known only from elsewhere count too: a variant found just in the folder makes the
    // store incomplete.
    for (const QString& name : Variants())
        if (!holding->HoldsFile(name)) return false;
    return true;
}
