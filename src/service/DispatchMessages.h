#pragma once

#include <QString>
#include <array>
#include <optional>

#include "config/ServiceSettings.h"
#include "transfer/StoreResult.h"

// What the stores gave back for one row, by StoreKind; a store that was not called has none.
using StoreResults = std::array<std::optional<StoreResult>, 3>;

// The transfer-list texts of a dispatched row, made from the stores' typed results.
namespace DispatchMessages {

// Every enabled store with its elapsed text: "[百度网盘/耗时：3秒][ftp服务器/耗时：850毫秒]",
// then the entries' notes, if any: "（本地已有不同的同名文件，找回的图文存为“a (找回).jpg”）".
QString Success(const ServiceSettings& settings, const StoreResults& results);

// The first enabled store, in store order, with "/图文不存在": "[ftp服务器/图文不存在]".
QString MissingEverywhere(const ServiceSettings& settings);

// Every enabled store that failed, in store order: "本地磁盘异常(60秒后自动重试)[ftp服务器](" +
// the first store's local disk failures (path and the system's reason) + ")" when a file of
// this computer could not be read or written, else "网络异常(60秒后自动重试)[ftp服务器]" when
// one of the failures was the line's, else "其它异常(60秒后自动重试)[钉盘](" + the Baidu
// store's messages + ")".
QString Failure(const ServiceSettings& settings, const StoreResults& results);

// The local disk failures of the first store that had one; empty when none had.
QString LocalDiskFailures(const StoreResults& results);

}  // namespace DispatchMessages
