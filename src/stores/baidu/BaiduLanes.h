#pragma once

#include <memory>

#include "transfer/StoreDriver.h"

struct SetupSettings;

// The netdisk as the worker drives it: the files of a row on several connections at once
// (CloudLanes of BaiduStore), sharing the token and its single-use refresh token.
std::unique_ptr<StoreDriver> MakeBaiduLanes(const SetupSettings& setup);
