#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>

#include "db/QueueRow.h"

class ConnectionManager;
class LogWriter;

enum class DbmsKind;

// The pending-row selection text for the engine and direction. afterRow: the selection
// takes only rows past that id (one bound parameter), for a pick that passes over a row.
QString PendingRowSelectSql(bool backup, bool sqlServer, bool afterRow = false);
// Whether the engine takes the "select top 1" form. Only the engines known to read "limit 1"
// get that form; SQL Server and every engine not recognised keep the business databases' form.
bool SelectsWithTop(DbmsKind kind);

// Selects the oldest pending row on an open account-set connection, or the oldest past
// afterRow. Throws AppError.
std::optional<PendingRow> SelectPendingRow(const QSqlDatabase& db, bool backup,
                                           std::optional<qint32> afterRow = std::nullopt);

// What RecordOutcome needs to know about the row being finished.
struct OutcomeTarget {
    QString definitionName;  // connection-definition prefix + account-set id
    qint32 accountSetId = 0;
    qint32 picfileid = -1;
    bool backup = true;
    QString newRemoteId;  // backup success only
};

// Writes the outcome in one transaction on a connection of its own. Never throws: an error
// is written to the error log as F_10000, the row keeps its previous values and the result
// carries the database's reason.
RecordResult RecordOutcome(ConnectionManager& manager, const LogWriter& log, Outcome outcome,
                           const OutcomeTarget& target);

// Resets one account set's rows in one transaction; returns "重置成功！" or the failure text.
QString ResetRows(ConnectionManager& manager, const QString& definitionName, bool backup, bool failedOnly);
