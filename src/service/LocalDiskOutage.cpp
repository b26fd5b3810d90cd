/*
 * Reduces a run of local disk failures to one error log record: reported_ stays set until a row's
 * results hold no such failure.
 */
#include "service/LocalDiskOutage.h"

#include "logs/LocationCodes.h"
#include "service/WorkerContext.h"

void LocalDiskOutage::Note(const WorkerContext& context, const StoreResults& results) {
    const QString failures = DispatchMessages::LocalDiskFailures(results);
    if (failures.isEmpty()) {
        reported_ = false;
        return;
    }
    if (reported_) return;
    reported_ = true;
    context.WriteErrorLog(LocationCode::kLocalDisk,
                          QStringLiteral("本地磁盘读写失败，暂停判断图文，恢复后继续：") + failures);
}
