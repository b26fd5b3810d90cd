/*
 * Walks the backed-up rows of the chosen account sets in batches, has each store's checker judge
 * them, and records the result in the report, the tally and the error log. Run() checks the backup
 * folder and takes the lock; RunLocked() then goes through Begin, OpenCheckers, CountTotal, the
 * account sets and Finish, in that order. They share checkpoint_, which holds position, report
 * length and counts and is saved after each batch, so that a later run can go on from it. A stop
 * or a fatal error reaches RunLocked() as an exception, while a failing store or database is left
 * out and the run continues.
 */
#include "verify/VerifyRun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <algorithm>

#include "db/ConnectionManager.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"
#include "verify/RowJudge.h"
#include "verify/VerifyLastRun.h"

namespace {

const QString kLocation = QStringLiteral("Vfy_10000");

// A run that cannot go on (a report that cannot be written, a stop); the message says why.
class RunEnded : public AppError {
public:
    using AppError::AppError;
};

}  // namespace

// Sorted ids and kinds make the key independent of the order of picking: sets 3 and 1, kinds 2 and
// 0 and a share of 150 give "sets=1,3;stores=0,2;content=100". The report path and the restart
// flag are not part of it, so a run that asks for another report path can still resume.
QString VerifyRequest::ScopeKey() const {
    QStringList parts;
    QList<qint32> ids;
    for (const VerifyAccountSet& set : accountSets) ids.append(set.id);
    std::sort(ids.begin(), ids.end());
    for (qint32 id : ids) parts.append(QString::number(id));
    QStringList kinds;
    for (const VerifyStoreChoice& store : stores) kinds.append(QString::number(int(store.kind)));
    std::sort(kinds.begin(), kinds.end());
    return QStringLiteral("sets=%1;stores=%2;content=%3")
        .arg(parts.join(QLatin1Char(',')), kinds.join(QLatin1Char(',')))
        .arg(qBound(0, contentPercent, 100));
}

VerifyRun::VerifyRun(VerifyWorld world, VerifyRequest request)
    : world_(std::move(world)), request_(std::move(request)) {
    // Clamped here for InContentSample. ScopeKey() clamps for itself, because Resumable() may be
    // given a request that never went through this constructor.
    request_.contentPercent = qBound(0, request_.contentPercent, 100);
}

VerifyRun::~VerifyRun() = default;

QString VerifyRun::ReportsFolder(const QString& programFolder) { return programFolder + QStringLiteral("/reports"); }

QString VerifyRun::CheckpointPath(const QString& programFolder) {
    return ReportsFolder(programFolder) + QStringLiteral("/verify-checkpoint.json");
}

std::optional<VerifyCheckpoint> VerifyRun::Resumable(const QString& programFolder, const VerifyRequest& request) {
    std::optional<VerifyCheckpoint> checkpoint = VerifyCheckpoint::Load(CheckpointPath(programFolder));
    if (!checkpoint || checkpoint->scope != request.ScopeKey()) return std::nullopt;
    if (!OwnReport(programFolder, request, checkpoint->reportPath)) return std::nullopt;
    if (!QFile::exists(checkpoint->reportPath + QStringLiteral(".part"))) return std::nullopt;
    return checkpoint;
}

// Decides whether a report path read from the checkpoint file may be continued, moved or have its
// partial file deleted. Links are refused first; then the path must be the one requested or lie
// directly in the reports folder.
bool VerifyRun::OwnReport(const QString& programFolder, const VerifyRequest& request, const QString& reportPath) {
    const QFileInfo report(reportPath);
    if (report.isSymLink() || QFileInfo(reportPath + QStringLiteral(".part")).isSymLink()) return false;
    if (!request.reportPath.isEmpty() && reportPath == request.reportPath) return true;
    // Canonical paths resolve links and "..", so "reports/../x.csv" does not count as inside. The
    // canonical path of a folder that does not exist is empty, and two empty ones would compare
    // equal, hence the test for it below.
    const QString reports = QFileInfo(ReportsFolder(programFolder)).canonicalFilePath();
    return !reports.isEmpty() && !report.fileName().isEmpty() &&
           QFileInfo(report.absolutePath()).canonicalFilePath() == reports;
}

// Meant to be called while Run() is busy on another thread. The flag is set before the lock is
// taken: a checker already in active_ is told directly, and one added just afterwards can see the
// flag through its context.
void VerifyRun::RequestStop() {
    stop_.store(true);
    const std::lock_guard<std::mutex> lock(checkersMutex_);
    for (Active& active : active_) active.checker->RequestStop();
}

void VerifyRun::ThrowIfStopped() const {
    if (stop_.load()) throw VerifyStopped();
}

// Both callbacks refer to members of this run, so a checker must not use them once the VerifyRun
// is gone.
CheckerContext VerifyRun::Context() const {
    const LogWriter& log = world_.log;
    return {world_.settings, world_.setup, world_.programFolder, [this] { return stop_.load(); },
            [&log](const QString& code, const QString& message) { log.WriteErrorLog(0, 0, -1, code, message); }};
}

VerifyOutcome VerifyRun::Run(const std::function<void(const VerifyProgress&)>& onProgress) {
    VerifyOutcome outcome;
    QString why;
    if (!BakFolderReadable(why)) {
        outcome.failure = why;
        return outcome;
    }
    QDir().mkpath(ReportsFolder(world_.programFolder));
    // Held until this method returns, so the record of the last run is also written before another
    // verification can start. tryLock(0) does not wait: a second run is refused at once.
    QLockFile lock(ReportsFolder(world_.programFolder) + QStringLiteral("/verify.lock"));
    if (!lock.tryLock(0)) {
        outcome.failure = QStringLiteral("另一个备份校验正在进行，请等它结束后再校验！");
        return outcome;
    }
    VerifyOutcome ended = RunLocked(onProgress);
    VerifyLastRun::Of(ended, QDateTime::currentDateTime()).Save(world_.programFolder, world_.log);
    return ended;
}

// A backup folder that cannot be read says nothing about the pictures in it: no row is judged.
bool VerifyRun::BakFolderReadable(QString& why) const {
    const QString folder = world_.settings.Bak_path;
    const QDir dir(folder);
    if (!folder.isEmpty() && dir.exists() && dir.isReadable()) return true;
    why = QStringLiteral("备份文件夹“%1”无法读取，没有校验任何图文！").arg(folder);
    return false;
}

VerifyOutcome VerifyRun::RunLocked(const std::function<void(const VerifyProgress&)>& onProgress) {
    VerifyOutcome outcome;
    session_.start();
    try {
        Begin();
        OpenCheckers();
        CountTotal();
        for (int i = checkpoint_.accountSetIndex; i < request_.accountSets.size(); ++i) {
            RunAccountSet(i, onProgress);
            // Moves on to the first row of the next account set and saves that, so a stop between
            // two sets does not repeat the finished one. A set whose database failed also gets
            // here; its failure stays in the tally.
            checkpoint_.accountSetIndex = i + 1;
            checkpoint_.lastRowId = 0;
            SaveCheckpoint();
        }
        Finish();
        outcome.end = VerifyOutcome::End::Finished;
    } catch (const std::exception& e) {
        // The flag decides, not the type of the exception: an error that surfaces while a stop is
        // under way counts as a stop and is not logged.
        outcome.end = stop_.load() ? VerifyOutcome::End::Stopped : VerifyOutcome::End::Failed;
        if (!stop_.load()) {
            outcome.failure = ErrorText(e);
            world_.log.WriteErrorLog(0, 0, -1, kLocation, outcome.failure);
        }
    }
    // Reached on success and failure alike. DropStore() has already closed the checkers of dropped
    // stores, so Close() has to bear a second call.
    for (Active& active : active_) active.checker->Close();
    if (report_) report_->Close();
    checkpoint_.tally.elapsedMs = elapsedBefore_ + session_.elapsed();
    outcome.tally = checkpoint_.tally;
    outcome.resumed = resumed_;
    // The report has its final name only after Finish(); until then the file that exists is the
    // partial one. Without a report object, Begin() did not get that far and the checkpoint's
    // path, possibly empty, is given.
    outcome.reportPath =
        outcome.end == VerifyOutcome::End::Finished || !report_ ? checkpoint_.reportPath : report_->PartPath();
    return outcome;
}

// Goes on from the checkpoint of the same scope; otherwise a stopped verification of another
// scope is given up with its partial report, and a new report begins.
void VerifyRun::Begin() {
    const QString folder = world_.programFolder;
    std::optional<VerifyCheckpoint> old = request_.restart ? std::nullopt : Resumable(folder, request_);
    if (old) {
        checkpoint_ = *old;
        resumed_ = true;
        if (!request_.reportPath.isEmpty() && request_.reportPath != checkpoint_.reportPath) {
            // QFile::rename does not overwrite, so a leftover partial file at the new place has to
            // go first.
            QFile::remove(request_.reportPath + QStringLiteral(".part"));
            if (!QFile::rename(checkpoint_.reportPath + QStringLiteral(".part"),
                               request_.reportPath + QStringLiteral(".part")))
                throw RunEnded(QStringLiteral("无法把未完成的校验报告移到%1！").arg(request_.reportPath));
            checkpoint_.reportPath = request_.reportPath;
        }
    } else {
        // Also reached on a restart, or when the scope matched but the report could not be
        // resumed. The path comes from a file on disk, so the partial report is deleted only if
        // OwnReport() accepts it; otherwise it is left alone and logged.
        if (const std::optional<VerifyCheckpoint> stale = VerifyCheckpoint::Load(CheckpointPath(folder))) {
            if (OwnReport(folder, request_, stale->reportPath))
                QFile::remove(stale->reportPath + QStringLiteral(".part"));
            else
                world_.log.WriteErrorLog(0, 0, -1, kLocation,
                                         QStringLiteral("校验进度中的报告%1不在报告文件夹%2内或是链接，"
                                                        "未续写也未删除它，从头开始校验！")
                                             .arg(QDir::toNativeSeparators(stale->reportPath),
                                                  QDir::toNativeSeparators(ReportsFolder(folder))));
        }
        checkpoint_ = {};
        checkpoint_.scope = request_.ScopeKey();
        checkpoint_.reportPath = !request_.reportPath.isEmpty()
                                     ? request_.reportPath
                                     : ReportsFolder(folder) + QStringLiteral("/备份校验_") +
                                           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                                           QStringLiteral(".csv");
        // Each requested store gets its entry now, because Measured(), DropStore() and Record()
        // look it up by kind and use the result without a test. A resumed tally brings its entries
        // along.
        for (const VerifyStoreChoice& store : request_.stores) {
            StoreTally tally;
            tally.kind = store.kind;
            tally.name = store.name;
            checkpoint_.tally.stores.append(tally);
        }
    }
    // Time of the earlier sessions, kept apart because elapsedMs is overwritten at each save with
    // this value plus the session's clock: 60000 before and 5000 now give 65000, however often it
    // is saved.
    elapsedBefore_ = checkpoint_.tally.elapsedMs;
    QStringList names;
    for (const VerifyStoreChoice& store : request_.stores) names.append(store.name);
    report_ = std::make_unique<VerifyReport>(checkpoint_.reportPath, names);
    report_->Open(resumed_ ? checkpoint_.reportBytes : -1);
    // Saved before any row is checked, so a run stopped in its first batch can already resume
    // behind the header.
    checkpoint_.reportBytes = report_->Flush();
    SaveCheckpoint();
}

// Runs one call on a store's checker and books its time and requests to that store. An exception
// drops the store and the run goes on without it, unless a stop was requested: then VerifyStopped
// is thrown, so an interrupted call is not recorded as a failure of the store.
template <typename Call>
void VerifyRun::Measured(size_t index, Call call) {
    Active& active = active_[index];
    StoreTally* tally = checkpoint_.tally.Store(active.kind);
    QElapsedTimer timer;
    timer.start();
    try {
        call(*active.checker);
    } catch (const std::exception& e) {
        ThrowIfStopped();
        DropStore(index, ErrorText(e));
    }
    tally->elapsedMs += timer.elapsed();
    // Requests() is a running total, so only the growth since the last call is added: 40 before
    // and 55 now add 15.
    tally->requests += active.checker->Requests() - active.requestsCounted;
    active.requestsCounted = active.checker->Requests();
}

void VerifyRun::OpenCheckers() {
    for (const VerifyStoreChoice& store : request_.stores) {
        ThrowIfStopped();
        {
            // Guards against RequestStop() walking the list while it grows. Opening happens
            // outside the lock, so a slow store cannot hold up a stop.
            const std::lock_guard<std::mutex> lock(checkersMutex_);
            active_.push_back({store.kind, world_.stores.checker(store.kind, Context())});
        }
        // A store that fails to open stays in active_, marked as dropped, so positions there keep
        // matching the request's stores and the report's columns.
        Measured(active_.size() - 1, [](CopyChecker& checker) { checker.Open(); });
    }
    ThrowIfStopped();
    // True for an empty list as well, so a request without stores ends here.
    if (std::none_of(active_.begin(), active_.end(), [](const Active& a) { return !a.dropped; }))
        throw RunEnded(QStringLiteral("没有一个存储可以校验！"));
}

void VerifyRun::DropStore(size_t index, const QString& why) {
    Active& active = active_[index];
    active.dropped = true;
    active.checker->Close();
    StoreTally* tally = checkpoint_.tally.Store(active.kind);
    tally->failure = why;
    world_.log.WriteErrorLog(0, 0, -1, kLocation, tally->name + QStringLiteral("无法校验：") + why);
}

void VerifyRun::CountTotal() {
    // Starts from the rows already done, and the account set resumed in counts only what lies
    // after lastRowId. With 200 done, 50 left in that set and 300 in the next, the total is 550.
    rowsTotal_ = checkpoint_.tally.rows;
    for (int i = checkpoint_.accountSetIndex; i < request_.accountSets.size(); ++i) {
        ThrowIfStopped();
        try {
            PooledConnection connection(world_.pool, request_.accountSets[i].definitionName);
            const qint32 after = i == checkpoint_.accountSetIndex ? checkpoint_.lastRowId : 0;
            rowsTotal_ += BackedUpRows::CountAfter(connection.Database(), after);
        } catch (const std::exception&) {
            // Reading its rows meets the same error and names it.
        }
    }
}

// A database that cannot be read leaves its account set out, named in the summary; the
// other account sets are still verified.
void VerifyRun::RunAccountSet(int index, const std::function<void(const VerifyProgress&)>& onProgress) {
    const VerifyAccountSet& set = request_.accountSets[index];
    try {
        PooledConnection connection(world_.pool, set.definitionName);
        const QSqlDatabase db = connection.Database();
        for (;;) {
            ThrowIfStopped();
            // RunBatch() moves lastRowId to the last row of the batch, which is what ends this
            // loop. It relies on the rows coming in ascending order of id; otherwise rows would be
            // skipped or read again.
            const QList<BackedUpRow> rows = BackedUpRows::ReadAfter(db, checkpoint_.lastRowId, kBatchRows);
            if (rows.isEmpty()) return;
            RunBatch(set, rows);
            if (onProgress) onProgress(Progress(set.name));
        }
    } catch (const VerifyStopped&) {
        // This and RunEnded must be caught before std::exception, or a stop or an unwritable
        // report would be noted as a database failure and the run would go on with the next set.
        throw;
    } catch (const RunEnded&) {
        throw;
    } catch (const std::exception& e) {
        ThrowIfStopped();
        const QString why = set.name + QStringLiteral("：") + ErrorText(e);
        checkpoint_.tally.accountSetFailures.append(why);
        world_.log.WriteErrorLog(0, set.id, -1, kLocation, why);
    }
}

void VerifyRun::RunBatch(const VerifyAccountSet& set, const QList<BackedUpRow>& rows) {
    QList<VerifyRow> verifyRows;
    verifyRows.reserve(rows.size());
    for (const BackedUpRow& row : rows)
        verifyRows.append(MakeVerifyRow(row.id, row.fileName, row.customName, row.remoteIds, world_.settings.Bak_path,
                                        InContentSample(row.id, request_.contentPercent)));
    const QList<QList<RowFinding>> findings = CheckStores(verifyRows);
    // A stop during the checks discards the whole batch: nothing is recorded and lastRowId stays,
    // so a resumed run checks these rows again.
    ThrowIfStopped();
    // Errors from here concern the report or the checkpoint, not the database. Wrapped as
    // RunEnded, they end the run instead of only leaving out this account set.
    try {
        Record(set, verifyRows, findings);
        // Moved on only after Record() has flushed the report, so the saved row, length and counts
        // belong together. If the run breaks off before the save, the older checkpoint holds and
        // the surplus report lines are cut off on resuming.
        checkpoint_.lastRowId = rows.last().id;
        SaveCheckpoint();
    } catch (const std::exception& e) {
        throw RunEnded(ErrorText(e));
    }
    sessionRows_ += rows.size();
}

// Per store (in the request's order) its findings for the rows, or nothing where the store
// is not checked.
QList<QList<RowFinding>> VerifyRun::CheckStores(const QList<VerifyRow>& rows) {
    QList<QList<RowFinding>> all(qsizetype(active_.size()));
    for (size_t i = 0; i < active_.size(); ++i) {
        if (active_[i].dropped) continue;
        Measured(i, [&](CopyChecker& checker) { all[qsizetype(i)] = RowJudge::CheckRows(checker, rows); });
        // Record() indexes these lists by row, so each must be either complete or empty. A store
        // dropped during the call ends up empty, which means not checked.
        if (all[qsizetype(i)].size() != rows.size()) all[qsizetype(i)].clear();
    }
    if (std::all_of(active_.begin(), active_.end(), [](const Active& a) { return a.dropped; }))
        throw RunEnded(QStringLiteral("没有一个存储可以继续校验！"));
    return all;
}

void VerifyRun::Record(const VerifyAccountSet& set, const QList<VerifyRow>& rows,
                       const QList<QList<RowFinding>>& findings) {
    VerifyTally& tally = checkpoint_.tally;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const VerifyRow& row = rows[r];
        ReportLine line{set.id, set.name, row.id, row.fileName, row.customName, {}, {}};
        bool finding = false;
        bool problem = false;
        bool missing = false;
        bool differs = false;
        for (qsizetype s = 0; s < findings.size(); ++s) {
            if (findings[s].isEmpty()) {
                // An empty cell keeps the states of the following stores under their own columns.
                line.states.append(QString());
                continue;
            }
            const RowFinding& found = findings[s][r];
            // Findings and active_ share one index, as CheckStores() fills a place for dropped
            // stores too.
            StoreTally* store = tally.Store(active_[size_t(s)].kind);
            ++store->rows;
            ++store->states[size_t(CopyStates::Index(found.state))];
            line.states.append(CopyStates::Text(found.state));
            if (found.state == CopyState::Ok) continue;
            finding = true;
            problem = problem || CopyStates::IsProblem(found.state);
            missing = missing || found.anyMissing;
            differs = differs || found.anyDiffers;
            if (!line.details.isEmpty()) line.details += QStringLiteral("；");
            line.details += store->name + QStringLiteral("：") + found.detail;
        }
        // Counted once per row, while store->rows counts per store: 100 rows checked on two stores
        // give 100 here and 100 in each store's entry.
        ++tally.rows;
        if (finding) {
            report_->Append(line);
            ++tally.rowsWithFindings;
            // One record per row that is not fine, so the error log tells what the report holds.
            world_.log.WriteErrorLog(0, set.id, -1, kLocation,
                                     QStringLiteral("图文%1（%2）：").arg(row.id).arg(row.fileName) + line.details);
        }
        // A row for which AnyLocal() is false is still in the report and the counts, but not among
        // the problems kept in the tally.
        if (problem && row.AnyLocal()) tally.problems.append({set.id, row.id, missing, differs, row.fileName});
    }
    // One flush per batch; the length it returns goes into the checkpoint that RunBatch() saves
    // next.
    checkpoint_.reportBytes = report_->Flush();
}

void VerifyRun::SaveCheckpoint() {
    checkpoint_.tally.elapsedMs = elapsedBefore_ + session_.elapsed();
    checkpoint_.Save(CheckpointPath(world_.programFolder));
}

void VerifyRun::Finish() {
    // Named first, checkpoint removed second: if the renaming throws, the checkpoint is still
    // there and the run can be taken up again.
    report_->Finish();
    QFile::remove(CheckpointPath(world_.programFolder));
}

VerifyProgress VerifyRun::Progress(const QString& accountSetName) const {
    // At least one millisecond, so the division is never by zero. The speed covers this session
    // only: 500 rows in 2000 ms give 250 per second, whatever was done before a resume.
    const double seconds = qMax<qint64>(session_.elapsed(), 1) / 1000.0;
    // CountTotal() adds nothing for a set it could not count, and rows can be added meanwhile, so
    // the total is raised to the rows done if it falls behind.
    return {accountSetName, checkpoint_.tally.rows, qMax(rowsTotal_, checkpoint_.tally.rows), sessionRows_ / seconds,
            checkpoint_.tally.rowsWithFindings};
}
