#pragma once

#include <memory>

#include "transfer/StoreDriver.h"

struct SetupSettings;

// The drive as the worker drives it: the files of a row on several connections at once
// (CloudLanes of DingtalkStore), sharing the app's token and what was learned with it.
std::unique_ptr<StoreDriver> MakeDingtalkLanes(const SetupSettings& setup);
