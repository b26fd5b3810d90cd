#pragma once

#include <memory>

#include "transfer/StoreDriver.h"
#include "verify/CopyChecker.h"

// The checker of a store.
std::unique_ptr<CopyChecker> MakeCopyChecker(StoreKind kind, CheckerContext context);
