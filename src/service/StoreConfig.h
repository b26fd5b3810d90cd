#pragma once

#include <QString>
#include <array>

#include "config/ServiceSettings.h"
#include "transfer/StoreDriver.h"

// What the service settings say about each store: whether the user enabled it and whether
// it is configured well enough to be called.
namespace StoreConfig {

inline constexpr std::array<StoreKind, 3> kAllStores{StoreKind::Baidu, StoreKind::Ftp, StoreKind::Dingtalk};

inline int Index(StoreKind kind) { return static_cast<int>(kind); }

// "百度网盘", "ftp服务器", "钉盘": the store's name in captions and messages.
QString Name(StoreKind kind);

// The store's flag is 1.
bool Enabled(const ServiceSettings& settings, StoreKind kind);

// Enabled and every setting the store needs is filled in (Baidu: the code; FTP: host, user,
// password, folder and a port; DingTalk: client id and secret, user, space and folder).
bool Ready(const ServiceSettings& settings, StoreKind kind);

}  // namespace StoreConfig
