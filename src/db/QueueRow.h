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

enum class Outcome { None = -1, Success = 1, Failure = 2, FinalFailure = 3 };

// What became of a write-back.
struct RecordResult {
    bool written = false;  // the row holds the outcome now (or there was nothing to write)
    bool givenUp = false;  // written, and no pick selects the row again until a reset: a final
                           // failure, or the failure that used its last counted attempt
    QString error;         // the database's reason when nothing was written
};
