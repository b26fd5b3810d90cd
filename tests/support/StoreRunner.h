#pragma once

// One run of a real store driver as the worker (or, in verification mode, the storage
// dialog) makes it, without a service: the test's settings, file list and stop flag, the
// test customer, and error records written into the program folder's error log.

#include <QString>
#include <QStringList>
#include <atomic>

#include "config/ServiceSettings.h"
#include "transfer/StoreDriver.h"
#include "transfer/StoreResult.h"

class BandwidthBudget;
class Clock;
class UiSink;
struct SetupSettings;

struct StoreRunInputs {
    ServiceSettings& settings;  // the direction and folders too; learned values come back here
    const SetupSettings& setup;
    UiSink& sink;
    Clock& clock;
    QString programFolder;
    QStringList files;
    QString rowRemoteId;
    const std::atomic<bool>& stop;  // the stop query of the run
    BandwidthBudget* budget = nullptr;
};

inline const QString kTestCustomer = QStringLiteral("澄枫测试客户");

StoreResult RunStore(StoreDriver& driver, StoreMode mode, const StoreRunInputs& inputs);
