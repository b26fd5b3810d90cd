#pragma once

#include <QtGlobal>

class DataModule;
class ProcessValues;
struct AccountSetList;

// The worker's way through the account sets: their list, the cursor of the picks and the
// account set being served. Their rows are the WorkQueue's.
class RowQueue {
public:
    RowQueue(DataModule& data, ProcessValues& values);

    const AccountSetList& AccountSets() const;
    // The account-set list read again while it is empty; whether it holds any now.
    bool ReadAccountSetsAgain();
    // The next account set a pick serves, as an index into AccountSets().
    int Cursor() const;
    void SetCursor(int cursor);

    // The account set being served; error records carry its id.
    qint32 CurrentAccountSet() const;
    void SetCurrentAccountSet(qint32 id);

private:
    DataModule& data_;
    ProcessValues& values_;
};
