#pragma once

#include <QHash>
#include <QString>
#include <optional>

#include "db/QueueRow.h"
#include "service/StatusModel.h"

class WorkQueue;
struct WorkerContext;

// Rows whose outcome the database would not take: a trigger or rule of the business
// application, a permission, a value the column cannot hold, a lock held beyond the query
// time-out. What the stores did stands, so a row whose copies went up is never sent again
// while only its record is missing:
//
//   write refused -> the row's failure entry "写回数据库失败..." (the reason; the error record
//                    is the queue's), the pick passes over the row
//   each tick of the 60-second clock (free-running from the worker's start) -> written again:
//       taken   -> the entry the row was waiting for (a success shows "成功" only now)
//       refused -> tried again at the next tick, until kMaxAttempts writes were refused:
//                  then the row is left to the administrator, named in the given-up notice,
//                  and the pick passes over it for as long as this worker runs
//
// Worker thread only; the memory lives as long as the worker.
class WriteBacks {
public:
    struct Row {
        qint32 accountSetId = 0;
        qint32 rowId = -1;
        bool backup = true;
        Outcome outcome = Outcome::None;
        QString newRemoteId;
        EntryContext entry;   // the row's names, for its entries
        QString writtenText;  // a success's entry, shown once the row is written
        QString why = {};     // why the row is given up, should it be (empty: its files are missing)
    };

    // The worker starts: the ticks count from now.
    void StartClock(qint64 nowSecond) { clockStartSecond_ = nowSecond; }

    // The first write of the row was refused with the reason.
    void Refused(const WorkerContext& context, const Row& row, const QString& reason, qint64 nowSecond);
    // Whether the pick passes over the row: its write is pending or was left.
    bool Holds(qint32 accountSetId, qint32 rowId) const;
    // The oldest pending row of the account set past afterRow that is not held here.
    std::optional<PendingRow> SelectRow(WorkQueue& rows, qint32 accountSetId, bool backup,
                                        std::optional<qint32> afterRow) const;
    // Writes again the rows whose tick has come.
    void RetryDue(const WorkerContext& context, qint64 nowSecond);

    int Pending() const;

    // Texts of the rows' entries.
    static QString RetryText(const QString& reason);
    static QString LeftText(const QString& reason);

private:
    struct Held {
        Row row;
        int refusals = 0;
        qint64 dueSecond = 0;
        bool left = false;
    };
    static quint64 Key(qint32 accountSetId, qint32 rowId);
    qint64 NextTick(qint64 nowSecond) const;
    // Whether the row is written now.
    bool Retry(const WorkerContext& context, Held& held, qint64 nowSecond);
    void Leave(const WorkerContext& context, Held& held, const QString& reason);

    qint64 clockStartSecond_ = 0;
    QHash<quint64, Held> held_;
};
