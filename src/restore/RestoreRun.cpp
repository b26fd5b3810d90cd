/*
 * Runs one restore from lock to finished report. Run takes the lock and turns exceptions into a
 * failed outcome, while RunLocked checks the target, opens the report, fills in missing store
 * answers and takes the rows one by one. For each row, Candidates orders the stores and Download
 * tries them in turn until one serves. RequestStop may come from another thread: the steps share
 * the atomic stop flag, and the driver under way is reached through a pointer guarded by a mutex.
 */
#include "restore/RestoreRun.h"

#include <QDateTime>
#include <QDir>
#include <QLockFile>

#include "base/AppError.h"
#include "logs/LogWriter.h"
#include "restore/RestoreReport.h"
#include "restore/RestoreTarget.h"
#include "service/StoreConfig.h"
#include "stores/ProcessPartFolder.h"
#include "transfer/StoreRun.h"

namespace {

const QString kStopped = QStringLiteral("找回已停止");

QString StoreName(StoreKind kind) { return StoreConfig::Name(kind); }

}  // namespace

int RestoreOutcome::Restored() const {
    int count = 0;
    for (const RowRestored& row : rows) count += row.done ? 1 : 0;
    return count;
}

// The sink's callback reads current_, which is declared after sink_ and so built later; it must
// not be called before construction ends.
RestoreRun::RestoreRun(RestoreWorld world, RestoreRequest request)
    : world_(std::move(world)), request_(std::move(request)), sink_([this](qint64) { ShowProgress(current_); }) {
    // The netdisk's refresh token is good for one renewal only and the running service keeps
    // the one it has: a restore uses the token as it is and never renews it (a token due for
    // renewal or refused fails the netdisk's run, and the next store serves).
    world_.settings.baidu.B_N_refresh_token.clear();
    CheckerContext context{world_.settings, world_.setup, world_.programFolder};
    context.stopAsked = [this] { return stop_.load(); };
    const LogWriter& log = world_.log;
    // The log is captured by reference, so the LogWriter behind world_.log has to outlive the
    // checkers that report through it.
    context.errorRecord = [&log](const QString& code, const QString& message) {
        log.WriteErrorLog(0, -1, -1, code, message);
    };
    holdings_ = std::make_unique<StoreHoldings>(world_.stores.checker, std::move(context));
}

RestoreRun::~RestoreRun() = default;

QString RestoreRun::LockPath(const QString& programFolder) {
    return VerifyRun::ReportsFolder(programFolder) + QStringLiteral("/restore.lock");
}

void RestoreRun::RequestStop() {
    // The flag goes up before anything is interrupted, so that code woken by the interruption
    // already sees a stop and not a store's failure.
    stop_.store(true);
    holdings_->RequestStop();
    // Download sets and clears the pointer under the same mutex, so the driver seen here stays the
    // published one until the disconnect request returns.
    const std::lock_guard<std::mutex> lock(runningMutex_);
    if (runningDriver_) runningDriver_->RequestDisconnect();
}

RestoreOutcome RestoreRun::Run(const std::function<void(const RestoreProgress&)>& onProgress) {
    onProgress_ = onProgress;
    QDir().mkpath(VerifyRun::ReportsFolder(world_.programFolder));
    // The reports folder is made first because the lock file lies in it. The lock is held until
    // Run returns, which covers the rename of the report as well.
    QLockFile lock(LockPath(world_.programFolder));
    // A timeout of 0 means no waiting: a second restore returns at once, with end still at its
    // initial Failed.
    if (!lock.tryLock(0)) {
        RestoreOutcome busy;
        busy.failure = QStringLiteral("另一次找回图文正在进行，请等它结束后再试！");
        return busy;
    }
    try {
        return RunLocked();
    } catch (const std::exception& e) {
        RestoreOutcome failed;
        failed.failure = ErrorText(e);
        return failed;
    }
}

RestoreOutcome RestoreRun::RunLocked() {
    RestoreOutcome outcome;
    QString why;
    const QString folder = request_.targetFolder.isEmpty() ? world_.settings.Bak_path : request_.targetFolder;
    target_ = RestoreTarget::Checked(folder, world_.settings, why);
    // The comma sets the failure and then returns the outcome, whose end is still Failed. Both
    // target checks come before the report is opened, so a refused folder leaves no part file.
    if (target_.isEmpty()) return outcome.failure = why, outcome;
    if (!QDir().mkpath(target_)) return outcome.failure = QStringLiteral("无法创建文件夹%1！").arg(target_), outcome;
    QString reportPath = request_.reportPath;
    if (reportPath.isEmpty())
        reportPath = VerifyRun::ReportsFolder(world_.programFolder) + QStringLiteral("/图文找回_") +
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".csv");
    RestoreReport report(reportPath);
    report.Open();
    // Part files of its own: the worker may be appending its parts meanwhile.
    const PartFolderRun partFolders;
    // A stop while the stores are being asked is not an error here: the loop below still runs and
    // reports each row as stopped.
    try {
        AskHoldings();
    } catch (const VerifyStopped&) {
    }
    for (const FoundRow& row : request_.rows) {
        current_ = row.record.fileName;
        // After a stop the remaining rows are not tried but still get a report line, so the report
        // and outcome.rows cover every requested row.
        RowRestored result = stop_.load() ? RowRestored{row, false, {}, {}, kStopped} : RestoreRow(row);
        Report(report, result, outcome);
    }
    report.Finish();
    outcome.reportPath = reportPath;
    outcome.bytes = sink_.Bytes();
    outcome.end = stop_.load() ? RestoreOutcome::End::Stopped : RestoreOutcome::End::Finished;
    return outcome;
}

// The stores are asked only about the rows they have not answered for yet (a search result
// shown with its holdings is not asked again).
void RestoreRun::AskHoldings() {
    const QList<StoreKind> kinds = request_.from ? QList<StoreKind>{*request_.from} : request_.stores;
    for (const StoreKind kind : kinds) {
        // Maps places in the shorter list back to the request. If rows 1 and 3 of four are
        // unasked, indices is {1, 3}, and unasked[1] answers for row 3.
        QList<qsizetype> indices;
        QList<FoundRow> unasked;
        for (qsizetype i = 0; i < request_.rows.size(); ++i) {
            if (request_.rows[i].stores.value(kind).asked) continue;
            indices.append(i);
            unasked.append(request_.rows[i]);
        }
        if (unasked.isEmpty()) continue;
        holdings_->Ask({kind}, unasked);
        // Ask worked on copies of the rows, so this store's answer is copied back; the loop in
        // RunLocked reads request_.rows.
        for (qsizetype j = 0; j < indices.size(); ++j) request_.rows[indices[j]].stores[kind] = unasked[j].stores[kind];
    }
}

void RestoreRun::Report(RestoreReport& report, const RowRestored& row, RestoreOutcome& outcome) {
    report.Append(row);
    outcome.rows.append(row);
    // Counted before the progress call, so the caller sees this row as done. The empty name says
    // that no row is under way.
    ++rowsDone_;
    ShowProgress({});
}

void RestoreRun::ShowProgress(const QString& current) {
    if (onProgress_) onProgress_({rowsDone_, qint64(request_.rows.size()), sink_.Bytes(), current});
}

// Complete holders come before partial ones, each group in the order requested: with the first
// store partial, the second complete and the third partial, the result is second, first, third. A
// store without the row's own file is left out even if it holds variants of it. The reason is set
// only when no store remains.
QList<StoreKind> RestoreRun::Candidates(const FoundRow& row, QString& why) const {
    const QList<StoreKind> kinds = request_.from ? QList<StoreKind>{*request_.from} : request_.stores;
    QList<StoreKind> complete;
    QList<StoreKind> partial;
    QStringList refusals;
    for (const StoreKind kind : kinds) {
        const StoreHolding holding = row.stores.value(kind);
        if (!holding.failure.isEmpty()) {
            refusals.append(StoreName(kind) + QStringLiteral("无法查询：") + holding.failure);
        } else if (!holding.HoldsFile(row.record.fileName)) {
            refusals.append(StoreName(kind) + QStringLiteral("上没有该图文"));
        } else {
            (row.CompleteOn(kind) ? complete : partial).append(kind);
        }
    }
    if (complete.isEmpty() && partial.isEmpty())
        why = refusals.isEmpty() ? QStringLiteral("没有可用的存储") : refusals.join(u'；');
    return complete + partial;
}

RowRestored RestoreRun::RestoreRow(const FoundRow& row) {
    RowRestored result{row};
    // A row with an unsafe name is refused before any store is contacted.
    if (!row.unsafeReason.isEmpty()) return result.why = row.unsafeReason, result;
    // With no candidates the loop is skipped and failures stays empty, so the reason Candidates
    // put into result.why survives to the end.
    const QList<StoreKind> candidates = Candidates(row, result.why);
    QStringList failures;
    for (const StoreKind kind : candidates) {
        if (stop_.load()) break;
        const Attempt attempt = Download(kind, row);
        if (attempt.done) {
            result.done = true;
            result.fromName = StoreName(kind);
            result.files = attempt.files;
            // Success can carry a reason too: what the stores tried earlier said, and which files
            // the serving store no longer had.
            if (!attempt.why.isEmpty()) failures.append(attempt.why);
            result.why = failures.join(u'；');
            return result;
        }
        failures.append(StoreName(kind) + u'：' + attempt.why);
    }
    if (stop_.load()) failures.append(kStopped);
    if (!failures.isEmpty()) result.why = failures.join(u'；');
    return result;
}

StoreDriver& RestoreRun::Driver(StoreKind kind) {
    // A driver is made at first use and kept for the whole run, so later rows from the same store
    // reuse it. The AppError for a store without a driver is not caught per row; it ends the run
    // in Run.
    std::unique_ptr<StoreDriver>& driver = drivers_[kind];
    if (!driver) driver = world_.stores.driver(kind, world_.setup);
    if (!driver) throw AppError(QStringLiteral("此版本没有%1的找回！").arg(StoreName(kind)));
    return *driver;
}

// The store's own restore of the files it holds, into the target folder, as the service
// restores a row: a temporary name of the program's own, then PlaceRestoredFile.
RestoreRun::Attempt RestoreRun::Download(StoreKind kind, const FoundRow& row) {
    StoreDriver& driver = Driver(kind);
    StoreRun run(world_.settings, world_.setup, sink_, clock_);
    run.mode = StoreMode::Transfer;
    run.backup = false;
    // The order of this list matters: the results are matched to the names by index below.
    run.fileList = row.stores.value(kind).names;
    run.bakPath = world_.settings.Bak_path;
    run.restorePath = target_;
    run.rowId = row.record.id;
    run.rowRemoteId = row.record.remoteIds;
    run.budget = world_.budget;
    run.programFolder = world_.programFolder;
    run.stopAsked = [this] { return stop_.load(); };
    const LogWriter& log = world_.log;
    const qint32 setId = row.accountSet.id;
    run.writeErrorLog = [&log, setId](const QString& code, const QString& message) {
        log.WriteErrorLog(0, setId, -1, code, message);
    };
    {
        // Published just before the run so that RequestStop can disconnect it, and withdrawn
        // afterwards. The lock is not held during the run itself, or a stop would have to wait for
        // the download to end.
        const std::lock_guard<std::mutex> lock(runningMutex_);
        runningDriver_ = &driver;
    }
    driver.Run(run);
    {
        const std::lock_guard<std::mutex> lock(runningMutex_);
        runningDriver_ = nullptr;
    }
    const StoreResult& result = run.result;
    // Checked before the store's own failure, because a disconnect caused by the stop may look
    // like one.
    if (stop_.load()) return {false, {}, kStopped};
    if (result.runFailure) return {false, {}, result.runFailure->text};
    Attempt attempt;
    QStringList failed;
    QStringList gone;
    for (qsizetype i = 0; i < result.entries.size() && i < run.fileList.size(); ++i) {
        const EntryResult& entry = result.entries[i];
        const QString& name = run.fileList[i];
        if (entry.kind == OutcomeKind::Done)
            attempt.files.append(
                entry.note.isEmpty() ? name : name + QStringLiteral("（") + entry.note + QStringLiteral("）"));
        else if (entry.kind == OutcomeKind::NotOnStore)
            gone.append(name);
        else
            failed.append(entry.text);
    }
    // One failed file fails the whole attempt, and RestoreRow moves on to the next candidate.
    if (!failed.isEmpty()) return {false, {}, failed.join(u'；')};
    // The row's own file gone from the store fails the attempt, but missing variants do not: they
    // are only named in the reason of a successful one.
    if (result.MainMissing()) return {false, {}, QStringLiteral("存储上已没有该图文")};
    attempt.done = true;
    if (!gone.isEmpty()) attempt.why = StoreName(kind) + QStringLiteral("上已没有") + gone.join(u'、');
    return attempt;
}
