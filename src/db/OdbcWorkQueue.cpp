/*
 * Turns an account set's id into a connection-definition name and hands the SQL work to
 * SelectPendingRow and RecordOutcome. The looks of one pick share the connection held in
 * connection_, while a write-back goes to the pool itself and leaves the held one alone.
 */
#include "db/OdbcWorkQueue.h"

#include "base/ProcessValues.h"
#include "db/DataModule.h"
#include "db/PicFileQueue.h"

OdbcWorkQueue::OdbcWorkQueue(DataModule& data, const ProcessValues& values, const LogWriter& log)
    : data_(data), values_(values), log_(log) {}

std::optional<PendingRow> OdbcWorkQueue::NextPendingRow(qint32 accountSetId, bool backup,
                                                        std::optional<qint32> afterRow) {
    // A pick takes its connection anew, so one that broke since the last pick is not used again.
    if (!afterRow || !connection_ || connectionAccountSet_ != accountSetId) {
        connection_.reset();
        // When taking the connection throws, connection_ stays empty, so the next call tries again
        // even if it continues past a row. The account set is noted only after success, so it
        // matches the connection held.
        connection_.emplace(data_.Pool(), DefinitionName(accountSetId));
        connectionAccountSet_ = accountSetId;
    }
    return SelectPendingRow(connection_->Database(), backup, afterRow);
}

RecordResult OdbcWorkQueue::Record(qint32 accountSetId, Outcome outcome, qint32 rowId, bool backup,
                                   const QString& newRemoteId) {
    OutcomeTarget target;
    target.accountSetId = accountSetId;
    target.definitionName = DefinitionName(target.accountSetId);
    target.picfileid = rowId;
    target.backup = backup;
    target.newRemoteId = newRemoteId;
    return RecordOutcome(data_.Pool(), log_, outcome, target);
}

void OdbcWorkQueue::Release() { connection_.reset(); }

QString OdbcWorkQueue::DefinitionName(qint32 accountSetId) const {
    return values_.connectionDefPrefix + QString::number(accountSetId);
}
