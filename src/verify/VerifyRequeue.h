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

// The re-queue a verification offers: the rows missing a copy on some store, and the rows
// left because their copies only differ (the stored copy may be the good one: a local file
// cut short, overwritten or encrypted since it was sent). When a re-queued row also has a
// differing copy, the store keeps that copy beside the new one (KeptCopyName).
struct RequeueReport {
    QList<ProblemRow> requeued;  // asked for: rows with a missing copy
    QList<ProblemRow> left;      // rows whose copies only differ
    RequeueResult result;

    // What was re-queued and which rows were left, with their ids.
    QString Text() const;
};

// The rows of the problems with a missing copy made pending again (RequeueRows); the rest left.
RequeueReport RequeueMissing(ConnectionManager& pool, const QList<VerifyAccountSet>& accountSets,
                             const QList<ProblemRow>& problems);

// The rows whose copies only differ, which a re-queue of missing copies leaves.
QList<ProblemRow> DifferingOnly(const QList<ProblemRow>& problems);

// "账套1图文7（a.jpg）、…": at most 50 rows, then how many there are.
QString RowList(const QList<ProblemRow>& rows);

// Makes the rows pending for backup again (snd_state 0, snd_times 0, snd_date NULL), one
// transaction per account set, so that the service sends them at its next picks. Only rows
// still recorded as backed up are touched: a row the service has taken up again since keeps
// what it has now. A failed transaction changes nothing in its account set.
RequeueResult RequeueRows(ConnectionManager& pool, const QList<VerifyAccountSet>& accountSets,
                          const QList<ProblemRow>& rows);
