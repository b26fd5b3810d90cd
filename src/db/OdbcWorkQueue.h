#pragma once

#include <QString>
#include <optional>

#include "db/ConnectionManager.h"
#include "db/WorkQueue.h"

class DataModule;
class LogWriter;
class ProcessValues;

// The worker's queue in the account sets' databases: each account set's connection
// definition (the prefix of the process values and its id) in the data module's pool. A pick
// takes a pooled connection of the account set and holds it until the next pick or the
// worker's end; a write-back runs in a transaction on a connection of its own
// (RecordOutcome).
class OdbcWorkQueue final : public WorkQueue {
public:
    OdbcWorkQueue(DataModule& data, const ProcessValues& values, const LogWriter& log);

    std::optional<PendingRow> NextPendingRow(qint32 accountSetId, bool backup, std::optional<qint32> afterRow) override;
    RecordResult Record(qint32 accountSetId, Outcome outcome, qint32 rowId, bool backup,
                        const QString& newRemoteId) override;
    void Release() override;

private:
    QString DefinitionName(qint32 accountSetId) const;

    DataModule& data_;
    const ProcessValues& values_;
    const LogWriter& log_;
    std::optional<PooledConnection> connection_;
    qint32 connectionAccountSet_ = 0;
};
