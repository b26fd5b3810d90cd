#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

struct SetupSettings;

// Named connection definitions (ordered "Key=Value" parameter lists) and a pool of open
// connections. QSqlDatabase connections belong to the thread that opened them, so the
// pool keeps idle connections per thread; an idle connection closes after
// POOL_ExpireTimeout ms (swept every POOL_CleanupTimeout ms), and a definition has at
// most POOL_MaximumItems connections.
class ConnectionManager {
public:
    explicit ConnectionManager(const SetupSettings& setup);
    ~ConnectionManager();
    ConnectionManager(const ConnectionManager&) = delete;
    ConnectionManager& operator=(const ConnectionManager&) = delete;

    void AddDefinition(const QString& name, const QStringList& params);
    bool HasDefinition(const QString& name) const;
    QStringList DefinitionParams(const QString& name) const;
    QStringList DefinitionNames() const;
    void DeleteDefinitions();

    // Closing drops every idle pooled connection; connections in use close when given back.
    void Close();
    void SetActive(bool active);
    bool IsActive() const;

    // Internal to PooledConnection: take an idle connection of this thread or open a new one.
    QString Acquire(const QString& definitionName);  // returns the QSqlDatabase connection name; throws AppError
    void Release(const QString& definitionName, const QString& connectionName);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The engine behind a connection; only the pending-row selection differs between them.
enum class DbmsKind { SqlServer, PostgreSQL, SQLite, Other };

// The engine behind an open connection, from its driver's DBMS type.
DbmsKind DbmsKindOf(const QSqlDatabase& db);

// One use of a pooled definition: opened in the constructor, given back in the destructor.
// Throws AppError with the driver's message when the connection cannot be made.
class PooledConnection {
public:
    PooledConnection(ConnectionManager& manager, const QString& definitionName);
    ~PooledConnection();
    PooledConnection(const PooledConnection&) = delete;
    PooledConnection& operator=(const PooledConnection&) = delete;

    QSqlDatabase Database() const;
    DbmsKind Kind() const;
    const QString& DefinitionName() const { return definitionName_; }

private:
    ConnectionManager& manager_;
    QString definitionName_;
    QString connectionName_;
};
