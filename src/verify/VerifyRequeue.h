#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "verify/VerifyRun.h"

class ConnectionManager;

struct RequeueResult {
    qint64 rows = 0;       // rows made pending
    QStringList failures;  // "账套名称：message" per account set whose transaction failed

    // "已将N条图文重新排队备份！" or what failed.
    QString Text() const;
};

// Makes the rows pending for backup again (snd_state 0, snd_times 0, snd_date NULL), one
// transaction per account set, so that the service sends them at its next picks. Only rows
// still recorded as backed up are touched: a row the service has taken up again since keeps
// what it has now. A failed transaction changes nothing in its account set.
RequeueResult RequeueRows(ConnectionManager& pool, const QList<VerifyAccountSet>& accountSets,
                          const QList<ProblemRow>& rows);
