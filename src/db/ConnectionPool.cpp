#include "db/ConnectionPool.h"

#include <algorithm>
#include <limits>

#include "db/ConnectionFactory.h"

#ifdef _WIN32
// With mingw-w64 a thread_local's destructor runs after the thread's emulated TLS has been
// freed (both are winpthreads key destructors, the TLS one registered first), so it would
// read freed memory. The list lives on the heap instead: a job's ThreadConnectionsRelease
// closes what it left idle and frees the list; a thread ending without one leaves it behind.
namespace {
thread_local ThreadConnections* t_connections = nullptr;

void FreeCurrentListIfEmpty() {
    if (t_connections && t_connections->Empty()) {
        delete t_connections;
        t_connections = nullptr;
    }
}
}  // namespace

ThreadConnections& ThreadConnections::Current() {
    if (!t_connections) t_connections = new ThreadConnections;
    return *t_connections;
}
#else
namespace {
void FreeCurrentListIfEmpty() {}
}  // namespace

// Closed with the thread: what a job left behind goes when its thread ends.
ThreadConnections& ThreadConnections::Current() {
    static thread_local ThreadConnections connections;
    return connections;
}
#endif

ThreadConnections::ThreadConnections() { clock_.start(); }

ThreadConnections::~ThreadConnections() {
    while (!list_.empty()) Discard(list_.back().connectionName);
}

ThreadConnection* ThreadConnections::FindIdle(const PoolShared* owner, const QString& definitionName,
                                              quint64 generation) {
    // The most recently given back first: it is the one most likely still warm on the server.
    for (auto it = list_.rbegin(); it != list_.rend(); ++it) {
        if (!it->inUse && it->owner.get() == owner && it->generation == generation &&
            it->definitionName == definitionName) {
            return &*it;
        }
    }
    return nullptr;
}

ThreadConnection* ThreadConnections::Find(const QString& connectionName) {
    auto it = std::find_if(list_.begin(), list_.end(),
                           [&](const ThreadConnection& c) { return c.connectionName == connectionName; });
    return it == list_.end() ? nullptr : &*it;
}

void ThreadConnections::Discard(const QString& connectionName) {
    auto it = std::find_if(list_.begin(), list_.end(),
                           [&](const ThreadConnection& c) { return c.connectionName == connectionName; });
    if (it == list_.end()) return;
    const ThreadConnection connection = std::move(*it);
    list_.erase(it);
    DropConnection(connection.connectionName);
    std::lock_guard lock(connection.owner->mutex);
    int& count = connection.owner->openCount[connection.definitionName];
    if (count > 0) --count;
}

bool ThreadConnections::IsStale(const ThreadConnection& connection) const {
    std::lock_guard lock(connection.owner->mutex);
    return connection.generation != connection.owner->generation;
}

void ThreadConnections::Sweep(bool force) {
    const qint64 now = NowMs();
    qint64 interval = std::numeric_limits<qint64>::max();
    for (const ThreadConnection& c : list_) {
        if (!c.inUse) interval = std::min<qint64>(interval, c.settings.cleanupTimeoutMs);
    }
    const bool due = force || (interval != std::numeric_limits<qint64>::max() && now - lastSweepMs_ >= interval);
    if (due) lastSweepMs_ = now;
    QStringList drop;
    for (const ThreadConnection& c : list_) {
        if (c.inUse) continue;
        const bool expired = due && now - c.idleSinceMs >= c.settings.expireTimeoutMs;
        if (expired || IsStale(c)) drop.append(c.connectionName);
    }
    for (const QString& name : drop) Discard(name);
}

void ThreadConnections::DropAllIdle() {
    QStringList drop;
    for (const ThreadConnection& c : list_) {
        if (!c.inUse) drop.append(c.connectionName);
    }
    for (const QString& name : drop) Discard(name);
}

void ReleaseThreadConnections() {
    try {
        ThreadConnections::Current().DropAllIdle();
        FreeCurrentListIfEmpty();
    } catch (...) {
        // Closing failed: what is left closes with the thread, as before.
    }
}

void ThreadConnections::DropIdle(const PoolShared* owner) {
    QStringList drop;
    for (const ThreadConnection& c : list_) {
        if (!c.inUse && c.owner.get() == owner) drop.append(c.connectionName);
    }
    for (const QString& name : drop) Discard(name);
}
