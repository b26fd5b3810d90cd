#pragma once

#include <memory>

#include "transfer/CopyChecker.h"
#include "transfer/StoreDriver.h"

// The checker of a store.
std::unique_ptr<CopyChecker> MakeCopyChecker(StoreKind kind, CheckerContext context);
