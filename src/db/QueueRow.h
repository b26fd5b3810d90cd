#pragma once

#include <QString>
#include <QtGlobal>

// The words of the queue table that the worker and the database share.

// One pending row of aa_picfile.
struct PendingRow {
    qint32 picfileid = -1;
    QString filename;
    QString username;
    QString snd_b_n_fs_id;  // restore selection only
};

// A row's state in its direction's state column (snd_state, rcv_state), as the business
// applications read it: pending, done, or given up until a reset makes it pending again.
enum class RowState { Pending = 0, Done = 1, GivenUp = 2 };

// The state as SQL text.
inline QString StateSql(RowState state) { return QString::number(static_cast<int>(state)); }

// Counted attempts a row gets: the pick selects only rows below it, giving up sets it, and
// the reset of failed rows finds the rows that reached it.
inline constexpr int kMaxAttempts = 4;

// What the worker writes back: GivenUp leaves the row in RowState::GivenUp.
enum class Outcome { None = -1, Success = 1, Failure = 2, GivenUp = 3 };

// What became of a write-back.
struct RecordResult {
    bool written = false;  // the row holds the outcome now (or there was nothing to write)
    bool givenUp = false;  // written, and no pick selects the row again until a reset: a final
                           // failure, or the failure that used its last counted attempt
    QString error;         // the database's reason when nothing was written
};
