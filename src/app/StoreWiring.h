#pragma once

#include <array>
#include <memory>
#include <vector>

#include "transfer/StoreDriver.h"

class TFrm_Main;
class TransferService;
struct SetupSettings;

// A driver for every store this build has, one per slot of StoreKind, and the FTP store's
// drivers for the further lanes of the rows in flight at once (lane i at ftpLanes[i - 1]):
// the FTP logins are the lanes' own, while the netdisk and the drive share one driver, whose
// token is renewed by one run at a time.
struct StoreDrivers {
    std::array<std::unique_ptr<StoreDriver>, 3> stores;
    std::vector<std::unique_ptr<StoreDriver>> ftpLanes;
};
StoreDrivers MakeStoreDrivers(const SetupSettings& setup);

// Puts a driver for every store this build has into the main window's service.
void AttachStoreDrivers(TFrm_Main& window);
// The same for a service without a window; the drivers must outlive the service.
void AttachStoreDrivers(TransferService& service, const StoreDrivers& drivers);
