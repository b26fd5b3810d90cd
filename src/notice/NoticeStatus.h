#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "notice/DailySummaryText.h"

// How one channel fares, for the status file and the 状态 view.
struct NoticeChannelStatus {
    QString key;
    QString name;
    QDateTime lastDelivered;
    QString lastFailure;     // "time reason", empty when none
    QDateTime failingSince;  // invalid while it delivers
    int pending = 0;         // kept in notices-pending.json, not delivered yet
};

// What the notices know of themselves and of the program, cheaply (nothing is asked of a
// database or a channel to tell it).
struct NoticeStatus {
    QList<NoticeChannelStatus> channels;
    int outageMinutes = 30;
    QDate summaryDay;  // the last daily summary went out on this day; invalid: none yet
    // The figures of the last summary this run sent, and when: the backlog as it stood then.
    std::optional<SummaryFigures> summaryFigures;
    QDateTime summarySent;
    std::optional<VerificationNote> verification;
    QString heartbeatFailure;  // "time reason" of the heartbeat's last failed fetch
};
