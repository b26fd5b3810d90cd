#include "ui/StoreWiring.h"

#include <memory>

#include "service/TransferService.h"
#include "stores/baidu/BaiduStore.h"
#include "stores/ftp/FtpStore.h"
#include "ui/TFrm_Main.h"

// The DingTalk store is not part of this build: a store without a driver is never called,
// and while its flag is set the service does not start (an error record names it).
void AttachStoreDrivers(TFrm_Main& window) {
    window.AttachStore(StoreKind::Baidu, std::make_unique<BaiduStore>(window.Service().Setup()));
    window.AttachStore(StoreKind::Ftp, std::make_unique<FtpStore>());
}
