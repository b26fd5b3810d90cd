#pragma once

#include <QString>
#include <QStringList>
#include <array>

#include "config/ServiceSettings.h"

// Whether the service may start its worker with these settings.
struct StartCheckResult {
    bool usable = false;
    // One sentence per enabled store whose driver this program does not have yet, for the
    // error log: such a store can never succeed, so the service does not start with it.
    QStringList missingDrivers;
    // List entries that say what else keeps the service from starting.
    QStringList reminders;
};

// The reminder for a restore without a restore folder.
inline const QString kNoRestoreFolderText = QStringLiteral("恢复目录为空，请在图文配置中设置恢复目录！");

// driverBuilt holds, by StoreKind, whether the service has a driver for the store.
StartCheckResult CheckStart(const ServiceSettings& settings, const std::array<bool, 3>& driverBuilt);

// The error-log sentence for an enabled store without a driver.
QString MissingDriverText(const QString& storeName);
