#pragma once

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
    bool failing = false;  // its last run failed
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
    QDateTime written;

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
