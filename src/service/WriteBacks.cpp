#include "service/WriteBacks.h"

#include "db/QueueRow.h"
#include "db/WorkQueue.h"
#include "service/GiveUpNotices.h"
#include "service/RetryClock.h"
#include "service/RowQueue.h"
#include "service/WorkerContext.h"
#include "transfer/StatusTexts.h"

namespace {

// How the given-up notice names the row: the administrator finds it by account set and name.
QString RowName(const WriteBacks::Row& row) {
    QString name = row.entry.fileName.isEmpty()
                       ? QStringLiteral("picfileid=%1").arg(row.rowId)
                       : row.entry.fileName + QStringLiteral("（picfileid=%1）").arg(row.rowId);
    if (!row.entry.accountSetName.isEmpty()) name = row.entry.accountSetName + u'/' + name;
    return name;
}

}  // namespace

quint64 WriteBacks::Key(qint32 accountSetId, qint32 rowId) {
    return (quint64(quint32(accountSetId)) << 32) | quint32(rowId);
}

qint64 WriteBacks::NextTick(qint64 nowSecond) const {
    const qint64 since = qMax<qint64>(0, nowSecond - clockStartSecond_);
    return clockStartSecond_ + (since / RetryClock::kSeconds + 1) * RetryClock::kSeconds;
}

QString WriteBacks::RetryText(const QString& reason) {
    return QStringLiteral("写回数据库失败") + RetryClock::RetryWords() + u'：' + reason;
}

QString WriteBacks::LeftText(const QString& reason) { return QStringLiteral("写回数据库失败，已放弃重试：") + reason; }

void WriteBacks::Refused(const WorkerContext& context, const Row& row, const QString& reason, qint64 nowSecond) {
    Held& held = held_[Key(row.accountSetId, row.rowId)];
    held = Held{row, 1, NextTick(nowSecond), false};
    context.status.StatusEntry(EntryKind::Failure, RetryText(reason), row.entry);
}

bool WriteBacks::Holds(qint32 accountSetId, qint32 rowId) const { return held_.contains(Key(accountSetId, rowId)); }

std::optional<PendingRow> WriteBacks::SelectRow(WorkQueue& rows, qint32 accountSetId, bool backup,
                                                std::optional<qint32> afterRow) const {
    std::optional<PendingRow> row = rows.NextPendingRow(accountSetId, backup, afterRow);
    // Each row passed over is one of ours, so this ends after at most as many rows as are held.
    while (row && Holds(accountSetId, row->picfileid)) row = rows.NextPendingRow(accountSetId, backup, row->picfileid);
    return row;
}

void WriteBacks::RetryDue(const WorkerContext& context, qint64 nowSecond) {
    QList<quint64> written;
    for (auto it = held_.begin(); it != held_.end(); ++it) {
        Held& held = it.value();
        if (held.left || nowSecond < held.dueSecond) continue;
        if (Retry(context, held, nowSecond)) written.append(it.key());
    }
    for (const quint64 key : written) held_.remove(key);
}

bool WriteBacks::Retry(const WorkerContext& context, Held& held, qint64 nowSecond) {
    const Row& row = held.row;
    const RecordResult result =
        context.rows.Record(row.accountSetId, row.outcome, row.rowId, row.backup, row.newRemoteId);
    if (result.written) {
        if (!row.writtenText.isEmpty()) context.status.StatusEntry(EntryKind::Success, row.writtenText, row.entry);
        if (result.givenUp) {
            context.RunLogged([&] { context.notices.RowGivenUp(row.backup); });
            context.TellGivenUp(row.entry, row.backup, row.why);
        }
        return true;
    }
    if (++held.refusals >= kMaxAttempts) {
        Leave(context, held, result.error);
    } else {
        held.dueSecond = NextTick(nowSecond);
        context.status.StatusEntry(EntryKind::Failure, RetryText(result.error), row.entry);
    }
    return false;
}

// The database keeps refusing: the row stays pending there, and this worker neither sends it
// again nor writes it until the administrator has removed the cause and started the service
// anew.
void WriteBacks::Leave(const WorkerContext& context, Held& held, const QString& reason) {
    held.left = true;
    context.status.StatusEntry(EntryKind::Failure, LeftText(reason), held.row.entry);
    context.RunLogged([&] { context.notices.RowLeftUnwritten(held.row.backup, RowName(held.row)); });
    context.TellGivenUp(held.row.entry, held.row.backup, LeftText(reason));
}

int WriteBacks::Pending() const {
    int pending = 0;
    for (const Held& held : held_)
        if (!held.left) ++pending;
    return pending;
}
