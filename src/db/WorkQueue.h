#pragma once

#include <optional>

#include "db/QueueRow.h"

// The queue table as the transfer worker sees it: the worker's only door to the rows. The
// program's door is the account sets' databases over ODBC (OdbcWorkQueue); the tests' is a
// table in memory. Used on the worker's thread only.
class WorkQueue {
public:
    virtual ~WorkQueue() = default;

    // The oldest pending row of the account set in the direction (a backup's or a restore's
    // pending state, below the attempt limit), or the oldest past afterRow. A look from the
    // start begins a pick; the looks past a row continue it. Throws AppError when the rows
    // cannot be read.
    virtual std::optional<PendingRow> NextPendingRow(qint32 accountSetId, bool backup,
                                                     std::optional<qint32> afterRow) = 0;
    // Writes the row's outcome in the direction; a backup success writes the new remote id.
    // Never throws: a refused write leaves the row as it was and the result names the reason.
    virtual RecordResult Record(qint32 accountSetId, Outcome outcome, qint32 rowId, bool backup,
                                const QString& newRemoteId) = 0;
    // The worker ends: whatever it held open for its picks is let go, on its own thread.
    virtual void Release() = 0;
};
