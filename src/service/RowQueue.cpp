#include "service/RowQueue.h"

#include "base/ProcessValues.h"
#include "db/DataModule.h"

RowQueue::RowQueue(DataModule& data, ProcessValues& values, const LogWriter& log)
    : data_(data), values_(values), log_(log) {}

const AccountSetList& RowQueue::AccountSets() const { return values_.accountSets; }

bool RowQueue::ReadAccountSetsAgain() {
    data_.ReadAccountSetsAgain();
    return values_.accountSets.size() != 0;
}

int RowQueue::Cursor() const { return values_.accountSetCursor; }

void RowQueue::SetCursor(int cursor) { values_.accountSetCursor = cursor; }

qint32 RowQueue::CurrentAccountSet() const { return values_.currentAccountSetId; }

void RowQueue::SetCurrentAccountSet(qint32 id) { values_.currentAccountSetId = id; }

ConnectionManager& RowQueue::Pool() { return data_.Pool(); }

QString RowQueue::DefinitionName(qint32 accountSetId) const {
    return values_.connectionDefPrefix + QString::number(accountSetId);
}

RecordResult RowQueue::Record(qint32 accountSetId, Outcome outcome, qint32 rowId, bool backup,
                              const QString& newRemoteId) {
    OutcomeTarget target;
    target.accountSetId = accountSetId;
    target.definitionName = DefinitionName(target.accountSetId);
    target.picfileid = rowId;
    target.backup = backup;
    target.newRemoteId = newRemoteId;
    return RecordOutcome(data_.Pool(), log_, outcome, target);
}
