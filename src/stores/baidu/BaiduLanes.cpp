#include "stores/baidu/BaiduLanes.h"

#include "stores/CloudLanes.h"
#include "stores/baidu/BaiduStore.h"

std::unique_ptr<StoreDriver> MakeBaiduLanes(const SetupSettings& setup) {
    return std::make_unique<CloudLanes>(
        [&setup](int lane, SharedToken* token) { return std::make_unique<BaiduStore>(setup, token, lane); },
        [](const ServiceSettings& from, ServiceSettings& to) { to.baidu = from.baidu; },
        [](const ServiceSettings& s) { return s.baidu.B_N_access_token; });
}
