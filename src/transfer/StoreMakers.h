#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "transfer/CopyChecker.h"
#include "transfer/StoreDriver.h"

using DriverMaker = std::function<std::unique_ptr<StoreDriver>(StoreKind, const SetupSettings&)>;
using CheckerMaker = std::function<std::unique_ptr<CopyChecker>(StoreKind, CheckerContext)>;

// How the parts that use the stores without knowing them get a store's objects: the
// verification, the restore, the storage dialog's check and the windows are given this by
// the composition root, which builds it from its table of stores (app/StoreTable), so none of
// them names a store. Each maker answers null for a kind this build has no store for.
struct StoreMakers {
    // A driver for a run of its own (a restore, the storage dialog's check), not the worker's.
    DriverMaker driver;
    // The store's copy checker (the verification of backups, the restore's holdings).
    CheckerMaker checker;
    // The page where the user grants the program access to the store and is shown a code;
    // empty for a store that needs none.
    std::function<QString(StoreKind, const SetupSettings&)> authorizeAddress;
};
