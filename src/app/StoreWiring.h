#pragma once

#include <array>
#include <memory>

#include "transfer/StoreDriver.h"

class TFrm_Main;
class TransferService;
struct SetupSettings;

// A driver for every store this build has, one per slot of StoreKind.
using StoreDrivers = std::array<std::unique_ptr<StoreDriver>, 3>;
StoreDrivers MakeStoreDrivers(const SetupSettings& setup);

// Puts a driver for every store this build has into the main window's service.
void AttachStoreDrivers(TFrm_Main& window);
// The same for a service without a window; the drivers must outlive the service.
void AttachStoreDrivers(TransferService& service, const StoreDrivers& drivers);
