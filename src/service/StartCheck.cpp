#include "service/StartCheck.h"

#include "service/StoreConfig.h"

namespace {

// A restore needs its folder whatever M_flag1 says: without one the files would be written
// into the process's working folder, which at autostart can be a system folder.
bool RestoreFolderMissing(const ServiceSettings& s) {
    return (s.M_flag0 != 1 || s.M_flag1 == 1) && s.Restore_path.isEmpty();
}

bool FoldersUsable(const ServiceSettings& s) {
    return (s.M_flag0 != 1 || !s.Bak_path.isEmpty()) && !RestoreFolderMissing(s);
}

// Every store whose flag is 1 must be configured, and at least one must be: a flag other
// than 0 and 1 (a hand-edited file) chooses no store, and a row that no store received must
// never be recorded as backed up.
bool StoresUsable(const ServiceSettings& s) {
    bool any = false;
    for (const StoreKind kind : StoreConfig::kAllStores) {
        if (!StoreConfig::Enabled(s, kind)) continue;
        if (!StoreConfig::Ready(s, kind)) return false;
        any = true;
    }
    return any;
}

}  // namespace

QString MissingDriverText(const QString& storeName) {
    return QStringLiteral("本程序尚未提供") + storeName + QStringLiteral("存储，请在图文配置中关闭该存储。");
}

StartCheckResult CheckStart(const ServiceSettings& settings, const std::array<bool, 3>& driverBuilt) {
    StartCheckResult result;
    for (const StoreKind kind : StoreConfig::kAllStores) {
        if (StoreConfig::Enabled(settings, kind) && !driverBuilt[StoreConfig::Index(kind)]) {
            result.missingDrivers.append(MissingDriverText(StoreConfig::Name(kind)));
        }
    }
    if (RestoreFolderMissing(settings)) result.reminders.append(kNoRestoreFolderText);
    result.usable = FoldersUsable(settings) && StoresUsable(settings) && result.missingDrivers.isEmpty();
    return result;
}
