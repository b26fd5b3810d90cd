/*
 * Builds the driver from CloudLanes with a factory for a DingtalkStore per lane and callbacks over
 * the DingTalk settings.
 */
#include "stores/dingtalk/DingtalkLanes.h"

#include "stores/CloudLanes.h"
#include "stores/dingtalk/DingtalkStore.h"

std::unique_ptr<StoreDriver> MakeDingtalkLanes(const SetupSettings& setup) {
    // The factory refers to setup, which must outlive it.
    return std::make_unique<CloudLanes>(
        [&setup](int lane, SharedToken* token) { return std::make_unique<DingtalkStore>(setup, token, lane); },
        [](const ServiceSettings& from, ServiceSettings& to) { to.dingtalk = from.dingtalk; },
        [](const ServiceSettings& s) { return s.dingtalk.D_access_token; });
}
