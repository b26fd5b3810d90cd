#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "notice/NoticeMessage.h"

// One account set as the daily summary tells it: what its aa_picfile says of the direction,
// or why it could not be read.
struct SummaryAccountSet {
    qint32 id = 0;
    QString name;
    QString failure;  // not empty: nothing could be read
    qint64 done = 0;  // rows done on the day summed up
    qint64 pending = 0;
    std::optional<qint32> oldestPendingId;
    // Since when that row has been the oldest pending one, as the summaries saw it (the queue
    // table keeps no date of its own for a row that waits): its age is at least the time since.
    std::optional<QDateTime> oldestSince;
    qint64 givenUp = 0;
};

// The verification that ended last.
struct VerificationNote {
    QDateTime endedAt;
    bool finished = false;
    bool problems = false;  // a copy missing or different on some store
    QString headline;
    QString reportName;
};

// What the daily summary is made of, gathered from the business databases and the program's
// own records.
struct SummaryFigures {
    bool backup = true;
    QStringList stores;          // the stores the rows go to
    QString accountSetsFailure;  // not empty: the list of account sets could not be read
    QList<SummaryAccountSet> accountSets;
    std::optional<VerificationNote> verification;
};

namespace DailySummaryText {

// A backlog whose oldest row has waited this long is no longer "all is well".
inline constexpr qint64 kOldBacklogSeconds = 24 * 3600;

// What needs someone's attention, one line each; empty: all is well.
QStringList Concerns(const SummaryFigures& figures, const QDateTime& now);

// The message's headline ("每日汇总：一切正常" / "每日汇总（补发）：有2项需要处理"), one item per
// account set and one for the last verification, and what to do; a problem when not all is well.
void Fill(NoticeMessage& message, const SummaryFigures& figures, const QDate& day, const QDateTime& now, bool late);

}  // namespace DailySummaryText
