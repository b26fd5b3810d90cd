#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "notice/NoticeMessage.h"

// Error records of the notices: a message that could not go out, a backlog that cannot be
// read or written.
inline const QString kNoticeLocationCode = QStringLiteral("Ntc_10000");

// What one channel has not delivered yet, kept across a restart.
struct ChannelBacklog {
    QList<NoticeMessage> pending;      // still to go, oldest first
    int undelivered = 0;               // given up after their attempts (or pushed out), not yet told
    QStringList undeliveredHeadlines;  // the newest of them, "time headline"
    QString lastFailure;               // "time reason" of the last failed attempt
    QDateTime lastDelivered;           // the last message it took
    QDateTime failingSince;            // the first failed attempt since then; invalid while it delivers
};

using NoticeBacklog = QMap<QString, ChannelBacklog>;  // by channel key

// notices-pending.json in the program folder.
QString NoticeBacklogPath(const QString& programFolder);

// A missing file is an empty backlog; a damaged one too, with the reason in *error.
NoticeBacklog LoadNoticeBacklog(const QString& path, QString* error);
// Replaces the file whole (config/PrivateFiles.h); throws AppError when it cannot be written.
void SaveNoticeBacklog(const QString& path, const NoticeBacklog& backlog);
