#include "app/StoreWiring.h"

#include <memory>

#include "service/TransferService.h"
#include "stores/baidu/BaiduStore.h"
#include "stores/dingtalk/DingtalkStore.h"
#include "stores/ftp/FtpLanes.h"
#include "ui/TFrm_Main.h"

// One driver per store, in the service's slots.
void AttachStoreDrivers(TFrm_Main& window) {
    const SetupSettings& setup = window.Service().Setup();
    window.AttachStore(StoreKind::Baidu, std::make_unique<BaiduStore>(setup));
    window.AttachStore(StoreKind::Ftp, std::make_unique<FtpLanes>());
    window.AttachStore(StoreKind::Dingtalk, std::make_unique<DingtalkStore>(setup));
}
