/*
 * Keeps a mutex-guarded record of given-up rows, stores, folders and databases, fed by observer
 * calls and by the login's outcome. A recorded event updates the state under the lock, then raises
 * the change counter, writes to the system's log if that is switched on, and, for observer calls,
 * passes the event to the next observer. FillIn later copies the record into a status document
 * under the same lock.
 */
#include "app/ServiceHealth.h"

#include <algorithm>

#include "app/LoginRetry.h"
#include "platform/system_log.h"

namespace {

QString StoreWork(bool backup) { return backup ? QStringLiteral("上传") : QStringLiteral("下载"); }

}  // namespace

ServiceHealth::ServiceHealth(ServiceObserver& next, Now now, bool systemLog)
    : next_(next), now_(std::move(now)), systemLog_(systemLog) {}

void ServiceHealth::Tell(platform::SystemLogLevel level, const QString& text) const {
    if (systemLog_) platform::WriteSystemLog(level, text.toStdString());
}

// The lock covers the counters only. Logging and the next observer run after it is released, so a
// slow observer holds up no other thread here, and one that calls back into this object does not
// deadlock on the non-recursive mutex.
void ServiceHealth::RowGivenUp(const GivenUpRow& row) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const QDate today = now_().date();
        // The first row of a new day restarts the daily count: after five yesterday, today's first
        // row sets it to 0 and the increment makes it 1. The total since the start is never reset.
        if (today != givenUpDay_) givenUpToday_ = 0;
        givenUpDay_ = today;
        ++givenUpSinceStart_;
        ++givenUpToday_;
    }
    // Raised after the state is written, so whoever sees the new count also finds the new state.
    Changed();
    Tell(platform::SystemLogLevel::Warning, QStringLiteral("图文已放弃重试：账套%1，%2，%3：%4")
                                                .arg(row.accountSet, row.customName, row.fileName, row.why));
    next_.RowGivenUp(row);
}

void ServiceHealth::StoreRan(const QString& storeName, bool backup, const QString& failure) {
    bool wasFailing = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Entries are keyed by the store's name alone, so uploads and downloads share one state;
        // backup only chooses the word in the log.
        auto found = std::find_if(stores_.begin(), stores_.end(),
                                  [&storeName](const StoreHealth& store) { return store.name == storeName; });
        // Inserting invalidates the old iterator, so found takes the one that insert returns.
        if (found == stores_.end())
            found = stores_.insert(stores_.end(), StoreHealth{storeName, {}, {}, {}, false, {}});
        // The previous state must be read before it is overwritten: it tells a new failure from a
        // repeated one, and a recovery from an ordinary success.
        wasFailing = found->failing;
        found->failing = !failure.isEmpty();
        if (failure.isEmpty()) {
            found->lastSuccess = now_();
            found->failingSince = {};
        } else {
            found->lastFailure = now_();
            // Only the first failure of a streak sets the start. Failures at 10:00, 10:05 and
            // 10:10 leave failingSince at 10:00 and lastFailure at 10:10, and FillIn measures the
            // outage from 10:00.
            if (!wasFailing) found->failingSince = found->lastFailure;
            found->lastFailureReason = failure;
        }
    }
    Changed();
    // A store that keeps failing is told once, and again when it works again.
    if (!failure.isEmpty() && !wasFailing)
        Tell(platform::SystemLogLevel::Warning, storeName + StoreWork(backup) + QStringLiteral("失败：") + failure);
    if (failure.isEmpty() && wasFailing)
        Tell(platform::SystemLogLevel::Info, storeName + QStringLiteral("已恢复") + StoreWork(backup));
    next_.StoreRan(storeName, backup, failure);
}

void ServiceHealth::WorkerPass() { next_.WorkerPass(); }

// Unlike StoreRan, this does not compare with the earlier state: each call counts as a change and
// is told, even a repeated one.
void ServiceHealth::FolderAway(const QString& folderWord, const QString& folder, bool away) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (away) {
            foldersAway_[folderWord] = folder;
        } else {
            foldersAway_.erase(folderWord);
        }
    }
    Changed();
    if (away) {
        Tell(platform::SystemLogLevel::Warning, folderWord + QStringLiteral("无法访问：") + folder);
    } else {
        Tell(platform::SystemLogLevel::Info, folderWord + QStringLiteral("已恢复访问：") + folder);
    }
    next_.FolderAway(folderWord, folder, away);
}

void ServiceHealth::DatabaseAway(const QString& accountSet, const QString& reason, bool away) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (away) {
            databasesAway_[accountSet] = reason;
        } else {
            databasesAway_.erase(accountSet);
        }
    }
    Changed();
    if (away) {
        Tell(platform::SystemLogLevel::Warning, QStringLiteral("账套%1的数据库无法读取：%2").arg(accountSet, reason));
    } else {
        Tell(platform::SystemLogLevel::Info, QStringLiteral("账套%1的数据库已恢复").arg(accountSet));
    }
    next_.DatabaseAway(accountSet, reason, away);
}

void ServiceHealth::DatabaseUnreachable(const QString& why) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // A retry that fails for the same reason returns before the counter and the log. An empty
        // why equals the initial state and records nothing.
        if (databaseProblem_ == why) return;
        databaseProblem_ = why;
    }
    Changed();
    Tell(platform::SystemLogLevel::Error,
         QStringLiteral("无法登录数据库（每%1秒重试）：").arg(kLoginRetrySeconds) + why);
}

void ServiceHealth::DatabaseReached() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // With no problem recorded, a login that works at the first attempt is not logged as a
        // recovery.
        if (databaseProblem_.isEmpty()) return;
        databaseProblem_.clear();
    }
    Changed();
    Tell(platform::SystemLogLevel::Info, QStringLiteral("已登录数据库"));
}

// The lock is held to the end, so the problems, counts and stores in the document belong to one
// moment.
void ServiceHealth::FillIn(ServiceStatusDocument& document, int outageMinutes) const {
    const QDateTime now = now_();
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!databaseProblem_.isEmpty()) document.problems.append(QStringLiteral("数据库无法连接：") + databaseProblem_);
    for (const auto& [accountSet, reason] : databasesAway_)
        document.problems.append(QStringLiteral("账套%1的数据库无法读取：%2").arg(accountSet, reason));
    // With outageMinutes at 10 the limit is 600 seconds: a store failing since 10:00:00 is left
    // out at 10:09:59 and listed at 10:10:00.
    for (const StoreHealth& store : stores_)
        if (store.failing && store.failingSince.isValid() && store.failingSince.secsTo(now) >= outageMinutes * 60LL)
            document.problems.append(store.name + QStringLiteral("失败：") + store.lastFailureReason);
    document.givenUpSinceStart = givenUpSinceStart_;
    // The daily count is reset only by the next given-up row, so after midnight it may still be
    // yesterday's; comparing the day reports 0 until then.
    document.givenUpToday = givenUpDay_ == now.date() ? givenUpToday_ : 0;
    if (document.givenUpToday > 0)
        document.problems.append(QStringLiteral("今天已有%1条图文放弃重试").arg(document.givenUpToday));
    for (const auto& [word, folder] : foldersAway_)
        document.problems.append(word + QStringLiteral("无法访问：") + folder);
    // Element by element: a shared buffer would let the next StoreRan write into the list
    // that another thread is still turning into the status file.
    document.stores = QList<StoreHealth>(stores_.cbegin(), stores_.cend());
}
