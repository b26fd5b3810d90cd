/*
 * Makes the store drivers by kind and attaches them either to a window, which receives the drivers
 * themselves, or to a bare service, which gets pointers into a StoreDrivers the caller keeps. The
 * FTP store alone has drivers for further lanes, and these are attached after the drivers in the
 * slots.
 */
#include "app/StoreWiring.h"

#include "config/SetupSettings.h"
#include "service/TransferService.h"
#include "stores/baidu/BaiduStore.h"
#include "stores/dingtalk/DingtalkStore.h"
#include "stores/ftp/FtpLanes.h"
#include "ui/main/TFrm_Main.h"

namespace {

constexpr StoreKind kKinds[] = {StoreKind::Baidu, StoreKind::Ftp, StoreKind::Dingtalk};

}  // namespace

StoreDrivers MakeStoreDrivers(const SetupSettings& setup) {
    StoreDrivers drivers;
    drivers.stores[static_cast<std::size_t>(StoreKind::Baidu)] = std::make_unique<BaiduStore>(setup);
    drivers.stores[static_cast<std::size_t>(StoreKind::Ftp)] = std::make_unique<FtpLanes>();
    drivers.stores[static_cast<std::size_t>(StoreKind::Dingtalk)] = std::make_unique<DingtalkStore>(setup);
    // The slot's driver is the first lane, so parallelRows 4 adds three more and 1 adds none.
    for (int lane = 1; lane < setup.parallelRows; ++lane) drivers.ftpLanes.push_back(std::make_unique<FtpLanes>());
    return drivers;
}

void AttachStoreDrivers(TFrm_Main& window) {
    StoreDrivers drivers = MakeStoreDrivers(window.Service().Setup());
    for (StoreKind kind : kKinds) window.AttachStore(kind, std::move(drivers.stores[static_cast<std::size_t>(kind)]));
    for (std::size_t i = 0; i < drivers.ftpLanes.size(); ++i)
        window.AttachStore(StoreKind::Ftp, std::move(drivers.ftpLanes[i]), int(i) + 1);
}

void AttachStoreDrivers(TransferService& service, const StoreDrivers& drivers) {
    for (StoreKind kind : kKinds) service.SetStoreDriver(kind, drivers.stores[static_cast<std::size_t>(kind)].get());
    // ftpLanes[0] belongs to lane 1, hence the + 1.
    for (std::size_t i = 0; i < drivers.ftpLanes.size(); ++i)
        service.SetStoreDriver(StoreKind::Ftp, drivers.ftpLanes[i].get(), int(i) + 1);
}
