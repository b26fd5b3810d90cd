#include "service/RowDispatcher.h"

#include <QDir>

#include "base/AppError.h"
#include "base/ProcessValues.h"
#include "logs/LocationCodes.h"
#include "service/StartCheck.h"
#include "transfer/StatusTexts.h"
#include "service/StoreConfig.h"
#include "service/TransferService.h"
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
    state.verificationFlag = 0;
    state.missingCount = 0;
    missingByStore_.fill(-1);
    mainMissingByStore_.fill(false);
    // Only a store that produces remote ids sets it; cleared so that a row never gets ids
    // of another row.
    state.newRemoteId.clear();
    service_.Sink().SetStoreCaption(QString());
    const ServiceSettings& settings = service_.settings;
    // Without the folder every file of the row would fail and the attempt would count; a
    // restore drive that is away must leave the row pending instead.
    if (!settings.IsBackup() && !settings.Restore_path.isEmpty() && !QDir().mkpath(settings.Restore_path))
        throw AppError(QStringLiteral("无法创建恢复文件夹：") + settings.Restore_path);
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

QString RowDispatcher::CallStore(StoreKind kind) {
    TransferState& state = service_.state;
    if (!StoreConfig::Ready(service_.settings, kind) || state.fileList.isEmpty()) return {};
    const QString name = StoreConfig::Name(kind);
    state.elapsedTexts[StoreConfig::Index(kind)].clear();
    const QString direction =
        service_.settings.IsBackup() ? QStringLiteral("备份中...]") : QStringLiteral("恢复中...]");
    service_.Sink().SetStoreCaption(u'[' + name + direction);
    StoreDriver* driver = service_.Driver(kind);
    // Reached only if a driver was taken away after the start check: it must not pass.
    if (!driver) return MissingDriverText(name);
    const QString result = service_.RunStoreDriver(kind, *driver, StoreMode::kTransfer);
    // Each store's own count decides whether the row is missing everywhere.
    missingByStore_[StoreConfig::Index(kind)] = state.missingCount;
    mainMissingByStore_[StoreConfig::Index(kind)] = state.mainMissing;
    return result;
}

void RowDispatcher::Conclude(const StoreResults& results) {
    TransferState& state = service_.state;
    const ServiceSettings& settings = service_.settings;
    const bool pictureAbsent = !settings.IsBackup() && DispatchMessages::AllSucceeded(results) && !MainRestored();
    if ((settings.M_flag1 == 1 && MissingEverywhere()) || pictureAbsent) {
        state.fileList.clear();
        service_.RecordRowOutcome(Outcome::FinalFailure);
        Finish(EntryKind::kFailure, DispatchMessages::MissingEverywhere(settings), 1);
        return;
    }
    if (DispatchMessages::AllSucceeded(results)) {
        state.fileList.clear();
        service_.RecordRowOutcome(Outcome::Success);
        Finish(EntryKind::kSuccess, DispatchMessages::Success(settings, state.elapsedTexts), 1);
        return;
    }
    // A stop asked for during the row ends it uncounted, whichever store met the stop: a
    // store that began after it reports the stop without connecting.
    if (state.StopAsked()) state.abortFlag = true;
    if (DispatchMessages::IsCountedFailure(results, state.abortFlag)) service_.RecordRowOutcome(Outcome::Failure);
    Finish(EntryKind::kFailure, DispatchMessages::Failure(settings, results), 3);
}

bool RowDispatcher::MissingEverywhere() const {
    const TransferState& state = service_.state;
    bool anyStoreRan = false;
    for (const int missing : missingByStore_) {
        if (missing < 0) continue;
        anyStoreRan = true;
        if (missing != state.fileList.size()) return false;
    }
    return anyStoreRan || state.fileList.isEmpty();
}

bool RowDispatcher::MainRestored() const {
    for (std::size_t i = 0; i < missingByStore_.size(); ++i)
        if (missingByStore_[i] >= 0 && !mainMissingByStore_[i]) return true;
    return false;
}

void RowDispatcher::Finish(int entryKind, const QString& message, int workerState) {
    service_.Status().StatusEntry(entryKind, message);
    service_.Values().workerState = workerState;
}
