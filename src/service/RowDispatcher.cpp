#include "service/RowDispatcher.h"

#include <exception>
#include <thread>
#include <utility>
#include <vector>

#include "base/AppError.h"
#include "config/SetupSettings.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"
#include "service/DriverSlots.h"
#include "service/LateFiles.h"
#include "service/LocalDiskOutage.h"
#include "service/MissingRows.h"
#include "service/ParallelStorePanel.h"
#include "service/RowFate.h"
#include "service/RowQueue.h"
#include "service/ServiceObserver.h"
#include "service/StartCheck.h"
#include "service/StatusModel.h"
#include "service/StoreConfig.h"
#include "service/WorkFolder.h"
#include "service/WorkerContext.h"
#include "service/WorkerState.h"
#include "transfer/Clock.h"
#include "transfer/StatusTexts.h"
#include "transfer/StoreRun.h"
#include "transfer/UiSink.h"

namespace {

// Rounds of files written while the stores ran; past them the row waits for its files to
// settle, so a program that never stops writing new variants cannot hold the worker.
constexpr int kLateFileRounds = 3;

bool AnyFailed(const StoreResults& results) {
    for (const std::optional<StoreResult>& result : results)
        if (result && result->Failed()) return true;
    return false;
}

// The stores' results for the files sent later, joined to what they gave for the first ones.
void Merge(StoreResults& results, const StoreResults& more) {
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (!more[i]) continue;
        if (!results[i]) {
            results[i] = more[i];
            continue;
        }
        StoreResult& result = *results[i];
        result.entries += more[i]->entries;
        if (!result.runFailure) result.runFailure = more[i]->runFailure;
    }
}

// Every store that ran gets a failure that says nothing about the files: the row goes again
// whole once they have settled, uncounted.
void MarkChanging(StoreResults& results) {
    for (std::optional<StoreResult>& result : results) {
        if (!result) continue;
        result->entries.append(EntryResult::Failure(
            OutcomeKind::Changing, QStringLiteral("序号") + QString::number(result->entries.size() + 1) +
                                       QStringLiteral("：上传期间图文有新增或变化，稍后重传！")));
    }
}

QString JoinedIds(const QString& first, const QString& more) {
    if (first.isEmpty()) return more;
    if (more.isEmpty()) return first;
    return first + u',' + more;
}

}  // namespace

RowDispatcher::RowDispatcher(const WorkerContext& context, RowInHand& row, FolderOutage& outage,
                             LocalDiskOutage& localDisk, MissingRows& missing)
    : context_(context),
      row_(row),
      outage_(outage),
      localDisk_(localDisk),
      missing_(missing),
      lane_{},
      inFlight_(false),
      sink_(context.sink) {}

RowDispatcher::RowDispatcher(const WorkerContext& context, RowInHand& row, FolderOutage& outage,
                             LocalDiskOutage& localDisk, MissingRows& missing, Lane lane)
    : context_(context),
      row_(row),
      outage_(outage),
      localDisk_(localDisk),
      missing_(missing),
      lane_(lane),
      inFlight_(true),
      sink_(lane.sink ? *lane.sink : context.sink) {}

void RowDispatcher::Run() {
    Transfer();
    Finish();
}

void RowDispatcher::Transfer() {
    try {
        Prepare();
        if (context_.Backup()) {
            LateFiles late(context_.Settings().Bak_path, row_.fileName, context_.setup.serviceStableSeconds);
            late.Note(row_.fileList);
            results_ = CallStores();
            SendLateFiles(late, results_);
        } else {
            results_ = CallStores();
        }
    } catch (const std::exception& e) {
        escaped_ = true;
        escapedError_ = ErrorText(e);
    } catch (...) {
        escaped_ = true;
    }
    // A stop asked for during the row ends it uncounted, whichever store met the stop: a
    // store that began after it reports the stop without connecting.
    stopAsked_ = context_.state.StopAsked();
}

void RowDispatcher::Finish() {
    try {
        if (escaped_) {
            // The list says only "异常"; the reason goes to the error log.
            if (escapedError_) context_.WriteErrorLog(LocationCode::kServiceWorker, *escapedError_);
            EscapedError();
        } else {
            Conclude(results_);
        }
    } catch (const std::exception& e) {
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
    sink_.SetStoreCaption(QString());
}

void RowDispatcher::EscapedError() {
    context_.status.StatusEntry(EntryKind::Failure, QStringLiteral("异常"));
    // The row waits for the next tick of the 60-second clock.
    context_.state.Move(WorkerState::Waiting);
}

// A backup sends the row to its stores at the same time, each on a thread of its own (a row in
// flight beside others so even to one store, whose panel then joins theirs); a restore asks
// them in turn, since each of them may put the same local files in place.
StoreResults RowDispatcher::CallStores() {
    QList<StoreKind> ready;
    for (const StoreKind kind : StoreConfig::kAllStores)
        if (StoreConfig::Ready(context_.Settings(), kind) && !row_.fileList.isEmpty()) ready.append(kind);
    const bool together = (ready.size() > 1 || (inFlight_ && !ready.isEmpty())) && context_.Backup();
    StoreResults results = together ? CallStoresTogether(ready) : CallStoresInTurn(ready);
    for (const StoreKind kind : ready) {
        const std::optional<StoreResult>& result = results[StoreConfig::Index(kind)];
        // The new remote id, when the store produced one, stays with the row.
        if (result && result->newRemoteId) row_.newRemoteId = *result->newRemoteId;
    }
    return results;
}

StoreResults RowDispatcher::CallStoresInTurn(const QList<StoreKind>& kinds) {
    StoreResults results;
    for (const StoreKind kind : kinds) {
        sink_.SetStoreCaption(u'[' + StoreConfig::Name(kind) + Direction());
        results[StoreConfig::Index(kind)] = CallStore(kind, sink_);
    }
    return results;
}

// Every store's typed result is in before the row's fate is decided; an error escaping a store
// escapes the row once every store is done.
StoreResults RowDispatcher::CallStoresTogether(const QList<StoreKind>& kinds) {
    StoreResults results;
    std::array<std::exception_ptr, 3> errors;
    ParallelStorePanel panel(sink_, row_.fileList, Direction());
    panel.Begin(kinds);
    std::vector<std::thread> threads;
    threads.reserve(kinds.size());
    for (const StoreKind kind : kinds) {
        const int i = StoreConfig::Index(kind);
        threads.emplace_back([this, kind, i, &panel, &results, &errors] {
            try {
                results[i] = CallStore(kind, panel.SinkOf(kind));
            } catch (...) {
                errors[i] = std::current_exception();
            }
            panel.Done(kind);
        });
    }
    for (std::thread& thread : threads) thread.join();
    panel.End();
    for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
    return results;
}

QString RowDispatcher::Direction() const {
    return context_.Backup() ? QStringLiteral("备份中...]") : QStringLiteral("恢复中...]");
}

std::optional<StoreResult> RowDispatcher::CallStore(StoreKind kind, UiSink& sink) const {
    StoreDriver* driver = context_.drivers.Get(kind, lane_.index);
    if (!driver) {
        // Reached only if a driver was taken away after the start check: it must not pass.
        StoreResult missing;
        missing.runFailure = EntryResult::Failure(OutcomeKind::Refused, MissingDriverText(StoreConfig::Name(kind)));
        return missing;
    }
    // Another row in flight may be using the same driver: this one waits for its turn.
    const std::unique_lock turn = context_.drivers.Turn(kind, lane_.index);
    return RunDriver(*driver, sink);
}

// The store's run over the row with the worker's settings, folders, clock, stop and error log,
// reporting to the sink given.
StoreResult RowDispatcher::RunDriver(StoreDriver& driver, UiSink& sink) const {
    const ServiceSettings& settings = context_.Settings();
    StoreRun run(*context_.settings, context_.setup, sink, context_.clock);
    run.mode = StoreMode::Transfer;
    run.backup = settings.IsBackup();
    run.fileList = row_.fileList;
    run.bakPath = settings.Bak_path;
    run.restorePath = settings.Restore_path;
    run.rowId = row_.rowId;
    run.rowRemoteId = row_.rowRemoteId;
    run.programFolder = context_.programFolder;
    run.customerName = context_.customerName;
    run.budget = context_.budget;
    // Rows in flight on lanes of their own cut parts into folders of their own.
    if (lane_.index > 0) run.partFolderSuffix = QStringLiteral("_r%1").arg(lane_.index);
    const AtomicWorkerState& state = context_.state;
    run.stopAsked = [&state] { return state.StopAsked(); };
    // The row's own account set: with rows in flight the worker may serve another one by now.
    const LogWriter& log = context_.log;
    const qint32 accountSetId = row_.accountSetId;
    run.writeErrorLog = [&log, accountSetId](const QString& code, const QString& message) {
        log.WriteErrorLog(0, accountSetId, -1, code, message);
    };
    driver.Run(run);
    return std::move(run.result);
}

// Before a backup's success is recorded the row's files are looked at again: what was
// written meanwhile goes to every store as the first files did, a file that changed makes
// the row wait (LateFiles).
void RowDispatcher::SendLateFiles(LateFiles& late, StoreResults& results) {
    QStringList sent = row_.fileList;
    for (int round = 0; !AnyFailed(results); ++round) {
        const LateFiles::Look look = late.LookAgain();
        if (look.added.isEmpty() && !look.changing) break;
        // A stop leaves the new files for the row's next attempt rather than recording it done.
        if (look.changing || round == kLateFileRounds || context_.state.StopAsked()) {
            MarkChanging(results);
            break;
        }
        late.Note(look.added);
        const QString ids = std::exchange(row_.newRemoteId, QString());
        row_.fileList = look.added;
        const StoreResults more = CallStores();
        row_.newRemoteId = JoinedIds(ids, row_.newRemoteId);
        Merge(results, more);
        sent += look.added;
    }
    row_.fileList = sent;
}

// Restore: a row that no store holds, although their folders hold other files, waits for the
// minutes of MissingAfterMinutes before it is given up; meanwhile it fails uncounted and the
// pick passes it over for a minute.
void RowDispatcher::HoldMissingRow(RowFate& fate) {
    const qint32 accountSet = context_.queue.CurrentAccountSet();
    const qint64 nowMs = context_.clock.MonotonicMs();
    if (fate.outcome != Outcome::GivenUp) {
        missing_.Found(accountSet, row_.rowId);
        return;
    }
    if (missing_.GiveUp(accountSet, row_.rowId, nowMs)) return;
    fate.outcome = Outcome::None;
    fate.message = MissingForNowText(fate.message, missing_.MinutesLeft(accountSet, row_.rowId, nowMs));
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
    const bool stopAsked = stopAsked_;
    RowFate fate = DecideRowFate(context_.Settings(), results, row_.fileList.size(), stopAsked);
    if (!context_.Backup()) HoldMissingRow(fate);
    // The folder went away while the row was handled (a share dropped mid-row, leaving its
    // empty mount point): the files could not be read or written, which says nothing about them.
    const bool folderAway = fate.outcome == Outcome::Failure && !WorkFolder::Judgeable(context_.Settings());
    if (folderAway) fate.outcome = Outcome::None;
    if (!fate.retryAtTick) row_.fileList.clear();
    // "成功" only once the row holds it: a refused write-back is the row's failure instead,
    // and the pick goes on to the rows behind it while the write is tried again.
    const bool success = fate.outcome == Outcome::Success;
    if (!success) context_.status.StatusEntry(fate.entryKind, fate.message);
    if (fate.outcome != Outcome::None &&
        context_.RecordRow(fate.outcome, row_, success ? fate.message : QString(), GivenUpReason(results, fate)) &&
        success)
        context_.status.StatusEntry(fate.entryKind, fate.message);
    if (!stopAsked && !folderAway) TellStoreRuns(results);
    if (folderAway) outage_.Report(context_);
    localDisk_.Note(context_, results);
    // A row in flight never lets the worker go on before the tick a failure of another one asked for.
    if (fate.retryAtTick)
        context_.state.Move(WorkerState::Waiting);
    else if (!inFlight_)
        context_.state.Move(WorkerState::Ready);
}
