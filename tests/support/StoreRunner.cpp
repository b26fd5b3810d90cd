/*
 * Builds a StoreRun from the test's inputs, lets the driver work through it synchronously and
 * hands back the result the driver left in it.
 */
#include "support/StoreRunner.h"

#include "logs/LogWriter.h"
#include "transfer/StoreRun.h"

StoreResult RunStore(StoreDriver& driver, StoreMode mode, const StoreRunInputs& inputs) {
    StoreRun run(inputs.settings, inputs.setup, inputs.sink, inputs.clock);
    run.mode = mode;
    run.backup = inputs.settings.IsBackup();
    run.fileList = inputs.files;
    run.bakPath = inputs.settings.Bak_path;
    run.restorePath = inputs.settings.Restore_path;
    run.rowRemoteId = inputs.rowRemoteId;
    run.programFolder = inputs.programFolder;
    run.customerName = kTestCustomer;
    run.budget = inputs.budget;
    // The lambda refers to the caller's flag itself, so a stop set from another thread during the
    // run is seen at the next query.
    const std::atomic<bool>& stop = inputs.stop;
    run.stopAsked = [&stop] { return stop.load(); };
    const LogWriter log(inputs.programFolder);
    run.writeErrorLog = [&log](const QString& code, const QString& message) {
        log.WriteErrorLog(0, 0, -1, code, message);
    };
    driver.Run(run);
    return std::move(run.result);
}
