/*
 * Lends out database connections by definition name and takes them back for reuse on the thread
 * that opened them. PoolShared holds what the threads have in common, guarded by its mutex:
 * definitions, open counts, the active flag and a generation number. ThreadConnections holds the
 * current thread's own connections. Acquire looks there for an idle one of the current generation
 * and otherwise reserves a place and opens a new one; Release makes it idle or discards it.
 * Raising the generation retires the connections made before.
 */
#include "db/ConnectionManager.h"

#include <QAbstractEventDispatcher>
#include <QSqlDriver>
#include <QThread>
#include <QTimer>
#include <atomic>

#include "base/AppError.h"
#include "config/SetupSettings.h"
#include "db/ConnectionFactory.h"
#include "db/ConnectionPool.h"

namespace {

// Qt's connection names are process-wide, and adding a name that is in use replaces the earlier
// connection. One atomic counter for all managers and threads keeps the names apart.
std::atomic<quint64> nextConnectionNumber{1};

QString NewConnectionName() {
    return QStringLiteral("yingce_pool_") + QString::number(nextConnectionNumber.fetch_add(1));
}

}  // namespace

struct ConnectionManager::Impl {
    // Held by shared pointer because the connection records are given it too, and records of other
    // threads can remain after the manager is gone.
    std::shared_ptr<PoolShared> shared = std::make_shared<PoolShared>();
    // Idle connections of threads that keep running but stop using the pool are closed on
    // their next use; the manager's own thread (the window thread) also sweeps on a timer.
    std::unique_ptr<QTimer> sweepTimer;

    // A copy of the definition and the generation taken under one lock, so the two belong together
    // and the slow opening can run without the mutex.
    struct Lease {
        QStringList params;
        quint64 generation = 0;
        PoolSettings settings;
    };
    Lease LeaseFor(const QString& definitionName);
    void Reserve(const QString& definitionName, int maximumItems);
    void Unreserve(const QString& definitionName);
};

ConnectionManager::Impl::Lease ConnectionManager::Impl::LeaseFor(const QString& definitionName) {
    std::lock_guard lock(shared->mutex);
    const auto it = shared->definitions.constFind(definitionName);
    if (it == shared->definitions.constEnd()) {
        throw AppError(QStringLiteral("Connection definition [%1] is not found").arg(definitionName));
    }
    return {*it, shared->generation, PoolSettings::FromParams(*it)};
}

// Checks and counts under one lock, before the connection is opened, so two threads cannot both
// take the last place. With a maximum of 2, counts 0 and 1 pass and 2 throws; a maximum of 0 or
// less sets no limit.
void ConnectionManager::Impl::Reserve(const QString& definitionName, int maximumItems) {
    std::lock_guard lock(shared->mutex);
    int& count = shared->openCount[definitionName];
    if (maximumItems > 0 && count >= maximumItems) {
        throw AppError(QStringLiteral("Cannot open another connection of definition [%1]: the pool holds its "
                                      "maximum of %2 connections")
                           .arg(definitionName)
                           .arg(maximumItems));
    }
    ++count;
}

void ConnectionManager::Impl::Unreserve(const QString& definitionName) {
    std::lock_guard lock(shared->mutex);
    int& count = shared->openCount[definitionName];
    if (count > 0) --count;
}

ConnectionManager::ConnectionManager(const SetupSettings& setup) : impl_(std::make_unique<Impl>()) {
    impl_->shared->odbc = OdbcOptions::From(setup);
    // A QTimer needs an event dispatcher in its thread. Without one there is no timer, and
    // sweeping is left to Acquire and Release.
    if (QThread::currentThread()->eventDispatcher()) {
        impl_->sweepTimer = std::make_unique<QTimer>();
        impl_->sweepTimer->setInterval(PoolSettings{}.cleanupTimeoutMs);
        // The timer is also the context object, so the sweep runs in the timer's thread and
        // reaches that thread's connections.
        QObject::connect(impl_->sweepTimer.get(), &QTimer::timeout, impl_->sweepTimer.get(),
                         [] { ThreadConnections::Current().Sweep(true); });
        impl_->sweepTimer->start();
    }
}

ConnectionManager::~ConnectionManager() { Close(); }

void ConnectionManager::AddDefinition(const QString& name, const QStringList& params) {
    std::lock_guard lock(impl_->shared->mutex);
    PoolShared& shared = *impl_->shared;
    // Adding a definition again with the same parameters leaves the generation alone, so idle
    // connections stay usable. The generation is one number for all definitions: changing one
    // retires the connections of the others as well.
    const auto it = shared.definitions.constFind(name);
    if (it == shared.definitions.constEnd()) {
        shared.names.append(name);
    } else if (*it != params) {
        ++shared.generation;  // connections made from the old parameters are not handed out again
    }
    shared.definitions.insert(name, params);
}

bool ConnectionManager::HasDefinition(const QString& name) const {
    std::lock_guard lock(impl_->shared->mutex);
    return impl_->shared->definitions.contains(name);
}

QStringList ConnectionManager::DefinitionParams(const QString& name) const {
    std::lock_guard lock(impl_->shared->mutex);
    // An unknown name gives an empty list, where LeaseFor throws.
    return impl_->shared->definitions.value(name);
}

QStringList ConnectionManager::DefinitionNames() const {
    std::lock_guard lock(impl_->shared->mutex);
    return impl_->shared->names;
}

void ConnectionManager::DeleteDefinitions() {
    {
        // The inner scope releases the mutex before the idle connections are dropped, so other
        // threads need not wait here while they close.
        std::lock_guard lock(impl_->shared->mutex);
        impl_->shared->definitions.clear();
        impl_->shared->names.clear();
        ++impl_->shared->generation;
    }
    ThreadConnections::Current().DropIdle(impl_->shared.get());
}

// The definitions stay, so a later Acquire still works and makes the manager active again.
void ConnectionManager::Close() {
    {
        std::lock_guard lock(impl_->shared->mutex);
        impl_->shared->active = false;
        ++impl_->shared->generation;
    }
    // Other threads drop theirs on their next use of the pool or when they end.
    ThreadConnections::Current().DropIdle(impl_->shared.get());
}

void ConnectionManager::SetActive(bool active) {
    if (!active) {
        // Close takes the mutex itself, so it has to run before the lock below.
        Close();
        return;
    }
    std::lock_guard lock(impl_->shared->mutex);
    impl_->shared->active = true;
}

bool ConnectionManager::IsActive() const {
    std::lock_guard lock(impl_->shared->mutex);
    return impl_->shared->active;
}

QString ConnectionManager::Acquire(const QString& definitionName) {
    ThreadConnections& mine = ThreadConnections::Current();
    mine.Sweep();
    const Impl::Lease lease = impl_->LeaseFor(definitionName);
    if (ThreadConnection* idle = mine.FindIdle(impl_->shared.get(), definitionName, lease.generation)) {
        idle->inUse = true;
        return idle->connectionName;
    }
    impl_->Reserve(definitionName, lease.settings.maximumItems);
    const QString connectionName = NewConnectionName();
    try {
        OpenDefinitionConnection(lease.params, impl_->shared->odbc, connectionName);
    } catch (...) {
        // Without this each failed opening would use up a place: with a maximum of 3, three failed
        // logins would block the definition.
        impl_->Unreserve(definitionName);
        throw;
    }
    // The record keeps the generation of the lease, not the present one. If the definition changed
    // during the opening, the connection counts as old once it is given back.
    mine.Add({impl_->shared, definitionName, connectionName, lease.generation, lease.settings, true, 0});
    SetActive(true);  // a connection that opens activates the manager
    return connectionName;
}

void ConnectionManager::Release(const QString& definitionName, const QString& connectionName) {
    ThreadConnections& mine = ThreadConnections::Current();
    ThreadConnection* connection = mine.Find(connectionName);
    // Find sees only this thread's connections, so a release from another thread, or with a
    // different definition name, does nothing.
    if (!connection || connection->definitionName != definitionName) return;
    // A connection the driver knows to be broken is closed here rather than handed out again;
    // one that broke while idle is met by its next user, whose error is reported as usual.
    if (!connection->settings.pooled || !IsConnectionUsable(connectionName)) {
        mine.Discard(connectionName);
    } else {
        connection->inUse = false;
        connection->idleSinceMs = mine.NowMs();
    }
    mine.Sweep();
}

PooledConnection::PooledConnection(ConnectionManager& manager, const QString& definitionName)
    : manager_(manager), definitionName_(definitionName), connectionName_(manager.Acquire(definitionName)) {}

// Must run on the thread that made the object. If Acquire throws in the constructor, this
// destructor does not run, so nothing is released that was never acquired.
PooledConnection::~PooledConnection() { manager_.Release(definitionName_, connectionName_); }

// Looked up on every call instead of kept, because Qt expects no copy of a connection to be left
// when it is removed. Callers should let their copies and queries go before this object ends.
QSqlDatabase PooledConnection::Database() const { return LookUpConnection(connectionName_); }

DbmsKind PooledConnection::Kind() const { return DbmsKindOf(Database()); }

DbmsKind DbmsKindOf(const QSqlDatabase& db) {
    if (!db.driver()) return DbmsKind::Other;
    // The ODBC driver can serve different database systems, so the kind comes from what the driver
    // reports, not from its name. Sybase is handled as SQL Server.
    switch (db.driver()->dbmsType()) {
        case QSqlDriver::MSSqlServer:
        case QSqlDriver::Sybase:
            return DbmsKind::SqlServer;
        case QSqlDriver::PostgreSQL:
            return DbmsKind::PostgreSQL;
        case QSqlDriver::SQLite:
            return DbmsKind::SQLite;
        default:
            return DbmsKind::Other;
    }
}
