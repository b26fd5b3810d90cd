#pragma once

#include <QList>
#include <QSqlDatabase>

// Makes the given rows of aa_picfile pending for backup again (snd_state 0, snd_times 0,
// snd_date NULL) in one transaction: all of them or, on a failure, none. Only rows still
// recorded as backed up are touched. Returns how many rows changed; throws AppError.
qint64 RequeueBackedUpRows(const QSqlDatabase& db, const QList<qint32>& ids);
