#include <QFileInfo>

#include "base/AppError.h"
#include "base/ProcessValues.h"
#include "db/PicFileQueue.h"
#include "logs/LocationCodes.h"
#include "transfer/Clock.h"
#include "transfer/FileNames.h"
#include "transfer/StatusTexts.h"
#include "service/TransferService.h"
#include "service/TransferWorker.h"
#include "service/WorkFolder.h"

namespace {

constexpr qint64 kAccountSetsRetrySeconds = 60;
// Rows a pick looks at when it passes over rows because their files are still being written, before it leaves the
// account set to the next pick: a file written without end holds up neither the rows behind
// it nor the other account sets.
constexpr int kRowsLookedAtPerPick = 5;

}  // namespace

// One account set per call, in list order; the call after the last one serves none, so a
// cycle over N account sets takes N + 1 picks.
void TransferWorker::Pick() {
    state_.activityMarks = StatusTexts::NextMarks(MarkKind::kPicking, state_.activityMarks);
    state_.lastPickMs = state_.pickCheckMs;
    const AccountSetList& sets = values_.accountSets;
    if (sets.size() == 0 && !ReadAccountSetsAgain()) {
        service_.SetCurrentAccountSetName(QStringLiteral("当前无账套"));
        service_.Status().StatusEntry(EntryKind::kReminder, QStringLiteral("当前无账套"));
        service_.ShowStatusPanels();
        return;
    }
    const int cursor = values_.accountSetCursor;
    if (cursor >= sets.size() || cursor < 0) {
        values_.accountSetCursor = 0;
        return;
    }
    const qint32 id = sets.ids.at(cursor);
    service_.SetCurrentAccountSet(id, sets.names.at(cursor));
    service_.ShowStatusPanels();
    values_.accountSetCursor = cursor + 1;
    try {
        ReadPendingRow(id);
    } catch (const std::exception& e) {
        service_.Status().StatusEntry(EntryKind::kReminder, QStringLiteral("读取数据错误！详细信息：") + ErrorText(e));
    }
}

// A system database that was down when the service started leaves the list empty; it is
// asked again once a minute rather than the service idling until it is switched off and on.
bool TransferWorker::ReadAccountSetsAgain() {
    const qint64 now = NowSeconds();
    if (now - state_.accountSetsReadSecond < kAccountSetsRetrySeconds) return false;
    state_.accountSetsReadSecond = now;
    service_.ReadAccountSetsAgain();
    return values_.accountSets.size() != 0;
}

void TransferWorker::ReadPendingRow(qint32 accountSetId) {
    connection_.reset();
    connection_.emplace(service_.Pool(), values_.connectionDefPrefix + QString::number(accountSetId));
    std::optional<qint32> after;
    for (int looked = 0; looked < kRowsLookedAtPerPick; ++looked) {
        const std::optional<PendingRow> row =
            SelectPendingRow(connection_->Database(), service_.settings.IsBackup(), after);
        if (!row || TakeRow(accountSetId, *row)) return;
        after = row->picfileid;
    }
}

// Builds the file list of the row. A backup sends the variants that exist in Bak_path once
// they have stopped changing; a row without any goes straight to its final failure, as does
// a row whose name cannot be used as a file name in either direction. While the folder of
// the direction is away no row is judged.
bool TransferWorker::TakeRow(qint32 accountSetId, const PendingRow& row) {
    const ServiceSettings& settings = service_.settings;
    service_.SetCurrentRow(row.filename, row.username, row.picfileid);
    state_.fileList.clear();
    const QString unsafe = FileNames::UnsafeReason(row.filename);
    if (!unsafe.isEmpty()) {
        service_.WriteErrorLog(LocationCode::kUnsafeFileName,
                               unsafe + QStringLiteral("，按图文不存在处理（picfileid=") +
                                   QString::number(row.picfileid) + QStringLiteral("）"));
        service_.RecordRowOutcome(Outcome::FinalFailure);
        return true;
    }
    if (settings.IsBackup()) {
        if (!ListBackupFiles(accountSetId, row)) return false;
        if (state_.fileList.isEmpty()) return true;
    } else {
        if (!WorkFolder::Ready(service_)) {
            WorkFolder::ReportAway(service_);
            return true;
        }
        WorkFolder::MarkBack(service_);
        state_.fileList = FileNames::Variants(row.filename);
        state_.rowRemoteId = row.snd_b_n_fs_id;
    }
    values_.workerState = 2;
    state_.workerStep = 1;
    return true;
}

// Fills the file list; false when the files are still changing (the list stays empty and
// the row pending). An empty list has been dealt with: the row given up, or the folder away.
bool TransferWorker::ListBackupFiles(qint32 accountSetId, const PendingRow& row) {
    const QString& folder = service_.settings.Bak_path;
    QStringList paths;
    for (const QString& name : FileNames::Variants(row.filename)) {
        const QString path = FileNames::LocalPath(folder, name);
        if (QFileInfo(path).isFile()) {
            state_.fileList.append(name);
            paths.append(path);
        }
    }
    // Absent files are judged only once the folder itself is known to be there.
    if (state_.fileList.isEmpty() && !WorkFolder::Ready(service_)) {
        WorkFolder::ReportAway(service_);
        return true;
    }
    WorkFolder::MarkBack(service_);
    if (state_.fileList.isEmpty()) {
        service_.RecordRowOutcome(Outcome::FinalFailure);
        return true;
    }
    if (settled_.Settled(accountSetId, row.picfileid, paths, service_.Time().MonotonicMs())) return true;
    state_.fileList.clear();
    return false;
}
