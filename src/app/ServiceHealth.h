#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>

#include "platform/system_log.h"
#include "service/ServiceObserver.h"
#include "service/ServiceStatusDocument.h"

// What the service knows of its own health, from what the transfer service tells its observer
// and from the database login: the problems and each store's last success and failure for the
// status file, and the system's log at each change (a row given up, a store failing and back,
// a folder away and back, the database unreachable and reached). Everything is passed on to
// the next observer (the notices). Any thread.
class ServiceHealth final : public ServiceObserver {
public:
    using Now = std::function<QDateTime()>;
    // systemLog: the changes reach the system's log (the service; the desktop form's window
    // keeps the health for its 状态 view only).
    ServiceHealth(ServiceObserver& next, Now now, bool systemLog = true);

    void RowGivenUp(const GivenUpRow& row) override;
    void StoreRan(const QString& storeName, bool backup, const QString& failure) override;
    void WorkerPass() override;
    void FolderAway(const QString& folderWord, const QString& folder, bool away) override;
    void DatabaseAway(const QString& accountSet, const QString& reason, bool away) override;

    // The saved login did not work (why) / works again; the first failure and each change of
    // its reason reach the system's log, not every retry.
    void DatabaseUnreachable(const QString& why);
    void DatabaseReached();

    // The problems and stores into the document; the rest of it is the caller's.
    // What the status says of the service's own state: a store is a problem once it has failed
    // for outageMinutes without a success between (a single failed run is not an outage).
    void FillIn(ServiceStatusDocument& document, int outageMinutes = 0) const;
    // Grows at each change, so a writer knows when the file is due again.
    quint64 Changes() const { return changes_.load(); }

private:
    void Changed() { ++changes_; }
    void Tell(platform::SystemLogLevel level, const QString& text) const;

    ServiceObserver& next_;
    Now now_;
    const bool systemLog_;
    mutable std::mutex mutex_;
    QString databaseProblem_;
    std::map<QString, QString> foldersAway_;    // folder word -> folder
    std::map<QString, QString> databasesAway_;  // account set -> why its database could not be read
    QList<StoreHealth> stores_;
    qint64 givenUpSinceStart_ = 0;
    qint64 givenUpToday_ = 0;
    QDate givenUpDay_;
    std::atomic<quint64> changes_{0};
};
