#pragma once

#include <array>
#include <memory>
#include <vector>

#include "transfer/StoreMakers.h"

class TFrm_Main;
class TransferService;

// The stores of this build, each named once in the table of StoreTable.cpp: its kind, the
// driver the service's worker runs, the driver of a run of its own, its copy checker and the
// page where its access is granted. Everything below gets a store's objects from here.

// A driver for the worker for every store this build has, one per slot of StoreKind, and for
// the stores whose sessions are a lane's own (FTP's logins) a driver for each further lane of
// the rows in flight at once (lane i at further[slot][i - 1]); the netdisk and the drive share
// their one driver between the lanes, so that their token is renewed by one run at a time.
struct StoreDrivers {
    std::array<std::unique_ptr<StoreDriver>, 3> stores;
    std::array<std::vector<std::unique_ptr<StoreDriver>>, 3> further;
};
StoreDrivers MakeStoreDrivers(const SetupSettings& setup);

// Puts a driver for every store this build has into the main window's service.
void AttachStoreDrivers(TFrm_Main& window);
// The same for a service without a window; the drivers must outlive the service.
void AttachStoreDrivers(TransferService& service, const StoreDrivers& drivers);

// The table's makers for the parts that use the stores without knowing them.
const StoreMakers& TableStoreMakers();
