#pragma once

#include <QString>
#include <array>

#include "config/ServiceSettings.h"

// What the stores returned for one row, by StoreKind; a store that was not called keeps an
// empty result.
using StoreResults = std::array<QString, 3>;

// The transfer-list texts of a dispatched row and the rules that tell which failures count
// as an attempt.
namespace DispatchMessages {

// Every enabled store with its elapsed text: "[百度网盘/耗时：3秒][ftp服务器/耗时：850毫秒]".
QString Success(const ServiceSettings& settings, const std::array<QString, 3>& elapsedTexts);

// The first enabled store, in store order, with "/图文不存在": "[ftp服务器/图文不存在]".
QString MissingEverywhere(const ServiceSettings& settings);

// "网络异常(60秒后自动重试)[ftp服务器]", or "其它异常(60秒后自动重试)[钉盘](" + Baidu result + ")".
QString Failure(const ServiceSettings& settings, const StoreResults& results);

// A transport failure of the Baidu or the FTP store.
bool IsNetworkFailure(const StoreResults& results);

// Whether the failure is an attempt of the row: network, authorization, token and stop
// failures are not; the row is simply tried again.
bool IsCountedFailure(const StoreResults& results, bool abortFlag);

bool AllSucceeded(const StoreResults& results);

}  // namespace DispatchMessages
