#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <vector>

#include "db/DefinitionParams.h"
#include "db/OdbcOptions.h"

// The state of one ConnectionManager that its connections on every thread share. A
// connection keeps it alive, so a thread that ends after the manager still closes cleanly.
struct PoolShared {
    std::mutex mutex;
    QHash<QString, QStringList> definitions;
    QStringList names;              // in the order they were added
    QHash<QString, int> openCount;  // open connections per definition, in use or idle, all threads
    quint64 generation = 0;         // raised by Close and by a changed definition: older connections are not reused
    bool active = false;
    OdbcOptions odbc{QString()};
};

// One connection opened on the current thread.
struct ThreadConnection {
    std::shared_ptr<PoolShared> owner;
    QString definitionName;
    QString connectionName;
    quint64 generation = 0;
    PoolSettings settings;
    bool inUse = true;
    qint64 idleSinceMs = 0;
};

// Every pooled connection of the current thread. QSqlDatabase connections must be used, closed
// and removed on the thread that opened them; this list is that thread's, and whatever is
// left in it is closed when the thread ends.
class ThreadConnections {
public:
    static ThreadConnections& Current();

    ~ThreadConnections();
    ThreadConnections(const ThreadConnections&) = delete;
    ThreadConnections& operator=(const ThreadConnections&) = delete;

    qint64 NowMs() const { return clock_.elapsed(); }
    ThreadConnection* FindIdle(const PoolShared* owner, const QString& definitionName, quint64 generation);
    ThreadConnection* Find(const QString& connectionName);
    void Add(ThreadConnection connection) { list_.push_back(std::move(connection)); }
    void Discard(const QString& connectionName);

    // Drops idle connections of an older generation, and those idle past their expiry once
    // their cleanup interval has passed since the last sweep.
    void Sweep(bool force = false);
    // Drops every idle connection of one manager (Close).
    void DropIdle(const PoolShared* owner);
    // Drops every idle connection of this thread, of any manager.
    void DropAllIdle();
    bool Empty() const { return list_.empty(); }

private:
    ThreadConnections();
    bool IsStale(const ThreadConnection& connection) const;

    std::vector<ThreadConnection> list_;
    QElapsedTimer clock_;
    qint64 lastSweepMs_ = 0;
};

// Closes the current thread's idle pooled connections. A background job calls it (through
// ThreadConnectionsRelease) when it ends rather than leaving them to the thread's end: on
// Windows thread_local destructors run under the loader lock, where the ODBC driver closing a
// connection can deadlock.
void ReleaseThreadConnections();

// Calls ReleaseThreadConnections when the job's scope ends, however it ends.
class ThreadConnectionsRelease {
public:
    ThreadConnectionsRelease() = default;
    ~ThreadConnectionsRelease() { ReleaseThreadConnections(); }
    ThreadConnectionsRelease(const ThreadConnectionsRelease&) = delete;
    ThreadConnectionsRelease& operator=(const ThreadConnectionsRelease&) = delete;
};
