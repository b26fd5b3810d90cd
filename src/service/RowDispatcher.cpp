#include "service/RowDispatcher.h"

#include "base/AppError.h"
#include "base/ProcessValues.h"
#include "logs/LocationCodes.h"
#include "service/RowFate.h"
#include "service/StartCheck.h"
#include "service/StoreConfig.h"
#include "service/TransferService.h"
#include "service/WorkFolder.h"
#include "transfer/StatusTexts.h"
#include "transfer/UiSink.h"

RowDispatcher::RowDispatcher(TransferService& service) : service_(service) {}

void RowDispatcher::Run() {
    try {
        Prepare();
        Conclude(CallStores());
    } catch (const std::exception& e) {
        // The list says only "异常"; the reason goes to the error log.
        service_.WriteErrorLog(LocationCode::kServiceWorker, ErrorText(e));
        EscapedError();
    } catch (...) {
        EscapedError();
    }
    service_.ShowStatusPanels();
}

void RowDispatcher::Prepare() {
    TransferState& state = service_.state;
    state.abortFlag = false;
    // Only a store that produces remote ids sets it; cleared so that a row never gets ids
    // of another row.
    state.newRemoteId.clear();
    service_.Sink().SetStoreCaption(QString());
}

void RowDispatcher::EscapedError() {
    // The worker state stays 2: the row waits for the next tick of the 60-second clock.
    service_.Status().StatusEntry(EntryKind::kFailure, QStringLiteral("异常"));
}

StoreResults RowDispatcher::CallStores() {
    StoreResults results;
    for (const StoreKind kind : StoreConfig::kAllStores) results[StoreConfig::Index(kind)] = CallStore(kind);
    return results;
}

std::optional<StoreResult> RowDispatcher::CallStore(StoreKind kind) {
    TransferState& state = service_.state;
    if (!StoreConfig::Ready(service_.settings, kind) || state.fileList.isEmpty()) return std::nullopt;
    const QString name = StoreConfig::Name(kind);
    const QString direction =
        service_.settings.IsBackup() ? QStringLiteral("备份中...]") : QStringLiteral("恢复中...]");
    service_.Sink().SetStoreCaption(u'[' + name + direction);
    StoreDriver* driver = service_.Driver(kind);
    if (!driver) {
        // Reached only if a driver was taken away after the start check: it must not pass.
        StoreResult missing;
        missing.runFailure = EntryResult::Failure(OutcomeKind::Refused, MissingDriverText(name));
        return missing;
    }
    return service_.RunStoreDriver(*driver, StoreMode::kTransfer);
}

void RowDispatcher::Conclude(const StoreResults& results) {
    TransferState& state = service_.state;
    // A stop asked for during the row ends it uncounted, whichever store met the stop: a
    // store that began after it reports the stop without connecting.
    if (state.StopAsked()) state.abortFlag = true;
    RowFate fate = DecideRowFate(service_.settings, results, state.fileList.size(), state.abortFlag);
    // The folder went away while the row was handled (a share dropped mid-row): the files
    // could not be read or written, which says nothing about them.
    const bool folderAway = fate.outcome == Outcome::Failure && !WorkFolder::Ready(service_);
    if (folderAway) fate.outcome = Outcome::None;
    if (!fate.retryAtTick) state.fileList.clear();
    if (fate.outcome != Outcome::None) service_.RecordRowOutcome(fate.outcome);
    service_.Status().StatusEntry(fate.entryKind, fate.message);
    if (folderAway) WorkFolder::ReportAway(service_);
    service_.Values().workerState = fate.retryAtTick ? 3 : 1;
}
