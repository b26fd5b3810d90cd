/*
 * Opens a connection under a name of its own and later finds and drops it by that name.
 */
#include "db/DirectConnection.h"

#include <atomic>

#include "db/ConnectionFactory.h"

namespace {
// Atomic because Qt's connection names are shared by all threads and must differ.
std::atomic<quint64> nextDirectNumber{1};
}

DirectConnection::DirectConnection(const QStringList& params, const OdbcOptions& odbc)
    : connectionName_(QStringLiteral("yingce_direct_") + QString::number(nextDirectNumber.fetch_add(1))) {
    OpenDefinitionConnection(params, odbc, connectionName_);
}

DirectConnection::~DirectConnection() { DropConnection(connectionName_); }

QSqlDatabase DirectConnection::Database() const { return LookUpConnection(connectionName_); }
