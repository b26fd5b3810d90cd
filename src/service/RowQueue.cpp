/*
 * Holds no state of its own: the list, cursor and current account set live in the ProcessValues it
 * refers to, so a reread through DataModule is judged by looking at that list afterwards.
 */
#include "service/RowQueue.h"

#include "base/ProcessValues.h"
#include "db/DataModule.h"

RowQueue::RowQueue(DataModule& data, ProcessValues& values) : data_(data), values_(values) {}

const AccountSetList& RowQueue::AccountSets() const { return values_.accountSets; }

bool RowQueue::ReadAccountSetsAgain() {
    data_.ReadAccountSetsAgain();
    return values_.accountSets.size() != 0;
}

int RowQueue::Cursor() const { return values_.accountSetCursor; }

void RowQueue::SetCursor(int cursor) { values_.accountSetCursor = cursor; }

qint32 RowQueue::CurrentAccountSet() const { return values_.currentAccountSetId; }

void RowQueue::SetCurrentAccountSet(qint32 id) { values_.currentAccountSetId = id; }
