#include "service/RowDispatcher.h"

#include "base/AppError.h"
#include "logs/LocationCodes.h"
#include "service/DriverSlots.h"
#include "service/RowFate.h"
#include "service/ServiceObserver.h"
#include "service/StartCheck.h"
#include "service/StatusModel.h"
#include "service/StoreConfig.h"
#include "service/WorkFolder.h"
#include "service/WorkerContext.h"
#include "service/WorkerState.h"
#include "transfer/StatusTexts.h"
#include "transfer/StoreRun.h"
#include "transfer/UiSink.h"

RowDispatcher::RowDispatcher(const WorkerContext& context, RowInHand& row, FolderOutage& outage)
    : context_(context), row_(row), outage_(outage) {}

void RowDispatcher::Run() {
    try {
        Prepare();
        Conclude(CallStores());
    } catch (const std::exception& e) {
        // The list says only "异常"; the reason goes to the error log.
        context_.WriteErrorLog(LocationCode::kServiceWorker, ErrorText(e));
        EscapedError();
    } catch (...) {
        EscapedError();
    }
    context_.ShowStatusPanels();
}

void RowDispatcher::Prepare() {
    // Only a store that produces remote ids sets them; cleared so that a row never gets ids
    // of another row.
    row_.newRemoteId.clear();
    context_.sink.SetStoreCaption(QString());
}

void RowDispatcher::EscapedError() {
    context_.status.StatusEntry(EntryKind::kFailure, QStringLiteral("异常"));
    // The row waits for the next tick of the 60-second clock.
    context_.state.Move(WorkerState::Waiting);
}

StoreResults RowDispatcher::CallStores() {
    StoreResults results;
    for (const StoreKind kind : StoreConfig::kAllStores) results[StoreConfig::Index(kind)] = CallStore(kind);
    return results;
}

std::optional<StoreResult> RowDispatcher::CallStore(StoreKind kind) {
    if (!StoreConfig::Ready(context_.Settings(), kind) || row_.fileList.isEmpty()) return std::nullopt;
    const QString name = StoreConfig::Name(kind);
    const QString direction = context_.Backup() ? QStringLiteral("备份中...]") : QStringLiteral("恢复中...]");
    context_.sink.SetStoreCaption(u'[' + name + direction);
    StoreDriver* driver = context_.drivers.Get(kind);
    if (!driver) {
        // Reached only if a driver was taken away after the start check: it must not pass.
        StoreResult missing;
        missing.runFailure = EntryResult::Failure(OutcomeKind::Refused, MissingDriverText(name));
        return missing;
    }
    return RunDriver(*driver);
}

// The store's run over the row with the worker's settings, folders, sink, clock, stop and
// error log; the new remote id, when the store produced one, stays with the row.
StoreResult RowDispatcher::RunDriver(StoreDriver& driver) {
    const ServiceSettings& settings = context_.Settings();
    StoreRun run(*context_.settings, context_.setup, context_.sink, context_.clock);
    run.mode = StoreMode::kTransfer;
    run.backup = settings.IsBackup();
    run.fileList = row_.fileList;
    run.bakPath = settings.Bak_path;
    run.restorePath = settings.Restore_path;
    run.rowId = row_.rowId;
    run.rowRemoteId = row_.rowRemoteId;
    run.programFolder = context_.programFolder;
    run.customerName = context_.customerName;
    const AtomicWorkerState& state = context_.state;
    run.stopAsked = [&state] { return state.StopAsked(); };
    const WorkerContext& context = context_;
    run.writeErrorLog = [&context](const QString& code, const QString& message) {
        context.WriteErrorLog(code, message);
    };
    driver.Run(run);
    if (run.result.newRemoteId) row_.newRemoteId = *run.result.newRemoteId;
    return std::move(run.result);
}

// What each store said, rather than the list's text (which promises a retry the row no
// longer gets); the list's text where no store failed (missing everywhere).
QString RowDispatcher::GivenUpReason(const StoreResults& results, const RowFate& fate) const {
    QStringList reasons;
    for (const StoreKind kind : StoreConfig::kAllStores) {
        const std::optional<StoreResult>& result = results[StoreConfig::Index(kind)];
        if (result && result->Failed()) reasons << StoreConfig::Name(kind) + QStringLiteral("：") + result->Messages();
    }
    return reasons.isEmpty() ? fate.message : reasons.join(QStringLiteral("；"));
}

void RowDispatcher::TellStoreRuns(const StoreResults& results) const {
    for (const StoreKind kind : StoreConfig::kAllStores) {
        const std::optional<StoreResult>& result = results[StoreConfig::Index(kind)];
        if (!result) continue;
        const std::optional<QString> failure = StoreRunFailure(*result);
        if (failure)
            context_.RunLogged(
                [&] { context_.observer.StoreRan(StoreConfig::Name(kind), context_.Backup(), *failure); });
    }
}

void RowDispatcher::Conclude(const StoreResults& results) {
    // A stop asked for during the row ends it uncounted, whichever store met the stop: a
    // store that began after it reports the stop without connecting.
    const bool stopAsked = context_.state.StopAsked();
    RowFate fate = DecideRowFate(context_.Settings(), results, row_.fileList.size(), stopAsked);
    // The folder went away while the row was handled (a share dropped mid-row): the files
    // could not be read or written, which says nothing about them.
    const bool folderAway = fate.outcome == Outcome::Failure && !WorkFolder::Ready(context_.Settings());
    if (folderAway) fate.outcome = Outcome::None;
    if (!fate.retryAtTick) row_.fileList.clear();
    if (fate.outcome != Outcome::None) context_.RecordRow(fate.outcome, row_, GivenUpReason(results, fate));
    if (!stopAsked && !folderAway) TellStoreRuns(results);
    context_.status.StatusEntry(fate.entryKind, fate.message);
    if (folderAway) outage_.Report(context_);
    context_.state.Move(fate.retryAtTick ? WorkerState::Waiting : WorkerState::Ready);
}
