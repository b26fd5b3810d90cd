#pragma once

// The service object a store driver works for, without a database (the stores never need
// one): process values for a program folder and a test customer, a log writer and the
// service itself over the given installation settings, sink and clock.

#include <QString>

#include "base/ProcessValues.h"
#include "config/SetupSettings.h"
#include "db/DataModule.h"
#include "logs/LogWriter.h"
#include "transfer/Clock.h"
#include "service/TransferService.h"
#include "transfer/UiSink.h"

class StoreService {
public:
    StoreService(const QString& programFolder, const SetupSettings& setup, UiSink& sink, Clock& clock);
    StoreService(const StoreService&) = delete;
    StoreService& operator=(const StoreService&) = delete;

    TransferService& Service() { return service_; }

private:
    ProcessValues values_;
    LogWriter log_;
    DataModule data_;
    TransferService service_;  // last: it goes first
};
