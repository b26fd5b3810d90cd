/*
 * Builds the data module in a local pointer, so a throwing creation step leaves the slot as it
 * was.
 */
#include "ui/kit/DataModuleSlot.h"

#include "db/DataModule.h"

DataModuleSlot::DataModuleSlot(ProcessValues& values, const SetupSettings& setup, const LogWriter& log)
    : values_(values), setup_(setup), log_(log) {}

// Defined here because unique_ptr needs the complete DataModule to delete it.
DataModuleSlot::~DataModuleSlot() = default;

void DataModuleSlot::Create() {
    auto module = std::make_unique<DataModule>(values_, setup_, log_);
    module->Create();
    module_ = std::move(module);
}
