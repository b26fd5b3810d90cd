#include "app/StoreWiring.h"

#include "service/TransferService.h"
#include "stores/baidu/BaiduLanes.h"
#include "stores/dingtalk/DingtalkLanes.h"
#include "stores/ftp/FtpLanes.h"
#include "ui/main/TFrm_Main.h"

namespace {

constexpr StoreKind kKinds[] = {StoreKind::Baidu, StoreKind::Ftp, StoreKind::Dingtalk};

}  // namespace

StoreDrivers MakeStoreDrivers(const SetupSettings& setup) {
    StoreDrivers drivers;
    drivers[static_cast<std::size_t>(StoreKind::Baidu)] = MakeBaiduLanes(setup);
    drivers[static_cast<std::size_t>(StoreKind::Ftp)] = std::make_unique<FtpLanes>();
    drivers[static_cast<std::size_t>(StoreKind::Dingtalk)] = MakeDingtalkLanes(setup);
    return drivers;
}

void AttachStoreDrivers(TFrm_Main& window) {
    StoreDrivers drivers = MakeStoreDrivers(window.Service().Setup());
    for (StoreKind kind : kKinds) window.AttachStore(kind, std::move(drivers[static_cast<std::size_t>(kind)]));
}

void AttachStoreDrivers(TransferService& service, const StoreDrivers& drivers) {
    for (StoreKind kind : kKinds) service.SetStoreDriver(kind, drivers[static_cast<std::size_t>(kind)].get());
}
