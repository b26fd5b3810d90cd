/*
 * Wires the service together in the order of the members' declaration, each part built over the
 * ones before it.
 */
#include "support/StoreService.h"

namespace {

// Fills the values inside the initializer list, so that they are set before the data module's
// constructor receives them.
ProcessValues& WithFolder(ProcessValues& values, const QString& programFolder) {
    values.programFolder = programFolder;
    values.customerName = QStringLiteral("澄枫测试客户");
    return values;
}

}  // namespace

StoreService::StoreService(const QString& programFolder, const SetupSettings& setup, UiSink& sink, Clock& clock)
    : log_(programFolder),
      data_(WithFolder(values_, programFolder), setup, log_),
      service_(values_, data_, setup, sink, clock) {}
