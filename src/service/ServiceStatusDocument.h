#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// How one store fared lately, as the status file tells it.
struct StoreHealth {
    QString name;  // as the entries name it ("ftp服务器", "百度网盘", "钉盘")
    QDateTime lastSuccess;
    QDateTime lastFailure;
    QString lastFailureReason;
    bool failing = false;    // its last run failed
    QDateTime failingSince;  // the first failure since its last success; invalid while it works
};

// One notice channel (DingTalk robot, WeCom robot, mail, webhook) as the status file tells it:
// its name only, never its address (a robot's address carries its token).
struct NoticeChannelHealth {
    QString name;
    QDateTime lastDelivered;
    QString lastFailure;  // "time reason", empty when none
    QDateTime failingSince;
    int pending = 0;  // kept for a later attempt
};

// One account set's queue as the last daily summary found it.
struct AccountSetBacklog {
    QString name;
    QString failure;  // not empty: it could not be read
    qint64 pending = 0;
    QDateTime oldestSince;  // the oldest pending row has waited at least since then
};

// The verification that ended last.
struct VerificationHealth {
    QDateTime endedAt;
    bool finished = false;
    bool problems = false;
    QString headline;
    QString reportName;
};

// status.json in the service's runtime folder: what the running service says of itself to any
// local account (no secret in it). The one place that writes and reads the document, so a new
// field is added here once.
struct ServiceStatusDocument {
    QDateTime runningSince;
    qint64 pid = 0;
    QString version;
    bool transfersOn = false;
    QStringList problems;  // empty: "ok"; else why "degraded" (database, a store failing, a folder away)
    QList<StoreHealth> stores;
    qint64 givenUpSinceStart = 0;  // rows given up since the service started
    qint64 givenUpToday = 0;       // of those, today (local time)
    QList<NoticeChannelHealth> noticeChannels;
    QString heartbeatFailure;
    QDate summaryDay;  // the last daily summary went out on this day
    // The backlog as the last daily summary found it, when that was less than a day ago.
    QDateTime backlogAsOf;
    QList<AccountSetBacklog> backlog;
    std::optional<VerificationHealth> verification;
    QDateTime written;

    // The service rewrites the file every 30 s while it lives: one older than this speaks for a
    // service that has stopped answering.
    static constexpr qint64 kStaleSeconds = 3 * 60;
    bool Stale(const QDateTime& now) const { return written.isValid() && written.secsTo(now) > kStaleSeconds; }

    QString State() const { return problems.isEmpty() ? QStringLiteral("ok") : QStringLiteral("degraded"); }

    QByteArray ToJson() const;
    // Null when the bytes are not such a document.
    static std::optional<ServiceStatusDocument> FromJson(const QByteArray& json);

    // Written whole (a temporary file renamed over it), readable by every account (0644).
    // Empty on success, else why not.
    QString WriteTo(const QString& path) const;
    // Null when there is no such file or it cannot be read as the document.
    static std::optional<ServiceStatusDocument> ReadFrom(const QString& path);
};

// Where the document lies in the runtime folder.
QString ServiceStatusPath(const QString& runtimeFolder);
