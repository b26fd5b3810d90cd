#include <QFileInfo>

#include "base/AppError.h"
#include "base/ProcessValues.h"
#include "db/WorkQueue.h"
#include "logs/LocationCodes.h"
#include "service/CurrentRow.h"
#include "service/RetryClock.h"
#include "service/RowQueue.h"
#include "service/ServiceObserver.h"
#include "service/StatusModel.h"
#include "service/TransferWorker.h"
#include "service/WorkFolder.h"
#include "service/WorkerState.h"
#include "transfer/Clock.h"
#include "transfer/FileNames.h"
#include "transfer/StatusTexts.h"

namespace {

// Rows a pick looks at when it passes over rows because their files are still being written, before it leaves the
// account set to the next pick: a file written without end holds up neither the rows behind
// it nor the other account sets.
constexpr int kRowsLookedAtPerPick = 5;

}  // namespace

// One account set per call, in list order; the call after the last one serves none, so a
// cycle over N account sets takes N + 1 picks.
void TransferWorker::Pick() {
    activityMarks_ = StatusTexts::NextMarks(MarkKind::Picking, activityMarks_);
    lastPickMs_ = pickCheckMs_;
    RowQueue& queue = context_.queue;
    const AccountSetList& sets = queue.AccountSets();
    if (sets.size() == 0 && !ReadAccountSetsAgain()) {
        context_.shown.SetAccountSet(QStringLiteral("当前无账套"));
        context_.status.StatusEntry(EntryKind::Reminder, QStringLiteral("当前无账套"));
        context_.ShowStatusPanels();
        return;
    }
    const int cursor = queue.Cursor();
    if (cursor >= sets.size() || cursor < 0) {
        idleCycle_ = !launchedInCycle_;
        launchedInCycle_ = false;
        queue.SetCursor(0);
        return;
    }
    const qint32 id = sets.ids.at(cursor);
    queue.SetCurrentAccountSet(id);
    context_.shown.SetAccountSet(sets.names.at(cursor));
    context_.ShowStatusPanels();
    queue.SetCursor(cursor + 1);
    const QString name = sets.names.at(cursor);
    try {
        ReadPendingRow(id);
        context_.observer.DatabaseAway(name, {}, false);
    } catch (const std::exception& e) {
        context_.status.StatusEntry(EntryKind::Reminder, QStringLiteral("读取数据错误！详细信息：") + ErrorText(e));
        context_.observer.DatabaseAway(name, ErrorText(e), true);
    }
}

// A system database that was down when the service started leaves the list empty; it is
// asked again once a minute rather than the service idling until it is switched off and on.
bool TransferWorker::ReadAccountSetsAgain() {
    const qint64 now = NowSeconds();
    if (now - accountSetsReadSecond_ < RetryClock::kSeconds) return false;
    accountSetsReadSecond_ = now;
    return context_.queue.ReadAccountSetsAgain();
}

void TransferWorker::ReadPendingRow(qint32 accountSetId) {
    std::optional<qint32> after;
    for (int looked = 0; looked < kRowsLookedAtPerPick; ++looked) {
        const std::optional<PendingRow> row = NextRow(accountSetId, after);
        if (!row) return;
        after = row->picfileid;
        // A row sharing a file with a row in flight waits until that one is done.
        if (flights_ && flights_->SharesFile(row->filename)) continue;
        if (TakeRow(accountSetId, *row)) return;
    }
}

// The rows in flight are passed over without counting as looked at: with every lane busy in
// one account set the pick still reaches the row behind them.
std::optional<PendingRow> TransferWorker::NextRow(qint32 accountSetId, std::optional<qint32> afterRow) {
    std::optional<PendingRow> row = writeBacks_.SelectRow(context_.rows, accountSetId, context_.Backup(), afterRow);
    while (row && flights_ && flights_->Holds(accountSetId, row->picfileid))
        row = writeBacks_.SelectRow(context_.rows, accountSetId, context_.Backup(), row->picfileid);
    return row;
}

// Builds the file list of the row. A backup sends the variants that exist in Bak_path once
// they have stopped changing; a row without any is given up only once it has been missing
// for a while (MissingRows), and a row whose name cannot be used as a file name in either
// direction is given up at once. While the folder of the direction is away
// no row is judged.
bool TransferWorker::TakeRow(qint32 accountSetId, const PendingRow& row) {
    context_.shown.SetRow(row.filename, row.username);
    row_.rowId = row.picfileid;
    row_.accountSetId = accountSetId;
    row_.fileName = row.filename;
    row_.fileList.clear();
    const QString unsafe = FileNames::UnsafeReason(row.filename);
    if (!unsafe.isEmpty()) {
        context_.WriteErrorLog(LocationCode::kUnsafeFileName,
                               unsafe + QStringLiteral("，按图文不存在处理（picfileid=") +
                                   QString::number(row.picfileid) + QStringLiteral("）"));
        context_.RecordRow(Outcome::GivenUp, row_);
        return true;
    }
    if (context_.Backup()) {
        if (!ListBackupFiles(accountSetId, row)) return false;
        if (row_.fileList.isEmpty()) return true;
    } else {
        if (!WorkFolder::Ready(context_.Settings())) {
            missing_.Clear();
            outage_.Report(context_);
            return true;
        }
        outage_.Over();
        // A row found missing on every store a moment ago is asked for again only once a
        // minute; the rows behind it go on meanwhile.
        if (!missing_.TakeTurn(accountSetId, row.picfileid, context_.clock.MonotonicMs())) return false;
        row_.fileList = FileNames::Variants(row.filename);
        row_.rowRemoteId = row.snd_b_n_fs_id;
    }
    context_.state.Move(WorkerState::Picked);
    return true;
}

// Fills the file list; false when the pick may look at the next row: the files are still
// changing, or absent for too short a time to be judged (the list stays empty and the row
// pending). An empty list otherwise has been dealt with: the row given up, or the folder
// away.
bool TransferWorker::ListBackupFiles(qint32 accountSetId, const PendingRow& row) {
    const QString& folder = context_.Settings().Bak_path;
    QStringList paths;
    for (const QString& name : FileNames::Variants(row.filename)) {
        const QString path = FileNames::LocalPath(folder, name);
        if (QFileInfo(path).isFile()) {
            row_.fileList.append(name);
            paths.append(path);
        }
    }
    if (row_.fileList.isEmpty()) return JudgeAbsentFiles(accountSetId, row);
    outage_.Over();
    missing_.Found(accountSetId, row.picfileid);
    if (settled_.Settled(accountSetId, row.picfileid, paths, context_.clock.MonotonicMs())) return true;
    row_.fileList.clear();
    return false;
}

// Absent files are judged only in a backup folder that is there and holds other files: an
// unreadable or empty folder is away, and nothing is judged while it is.
bool TransferWorker::JudgeAbsentFiles(qint32 accountSetId, const PendingRow& row) {
    const ServiceSettings& settings = context_.Settings();
    if (!WorkFolder::HoldsBackupFiles(settings)) {
        missing_.Clear();
        outage_.Report(context_);
        return true;
    }
    outage_.Over();
    const qint64 nowMs = context_.clock.MonotonicMs();
    const bool due = missing_.TakeTurn(accountSetId, row.picfileid, nowMs);
    if (missing_.GiveUp(accountSetId, row.picfileid, nowMs)) {
        context_.RecordRow(Outcome::GivenUp, row_);
        return true;
    }
    if (due)
        context_.status.StatusEntry(EntryKind::Failure,
                                    MissingForNowText(QStringLiteral("[备份文件夹/图文不存在]"),
                                                      missing_.MinutesLeft(accountSetId, row.picfileid, nowMs)));
    return false;
}
