#pragma once

#include <QString>
#include <QtGlobal>

#include "db/PicFileQueue.h"

class ConnectionManager;
class DataModule;
class LogWriter;
class ProcessValues;
struct AccountSetList;

// The worker's way to the pending rows: the account sets and the cursor of the picks, the
// account set being served, a connection to its database and the outcome of its rows.
class RowQueue {
public:
    RowQueue(DataModule& data, ProcessValues& values, const LogWriter& log);

    const AccountSetList& AccountSets() const;
    // The account-set list read again while it is empty; whether it holds any now.
    bool ReadAccountSetsAgain();
    // The next account set a pick serves, as an index into AccountSets().
    int Cursor() const;
    void SetCursor(int cursor);

    // The account set being served; error records carry its id.
    qint32 CurrentAccountSet() const;
    void SetCurrentAccountSet(qint32 id);

    ConnectionManager& Pool();
    // The connection definition of an account set's database.
    QString DefinitionName(qint32 accountSetId) const;

    // RecordOutcome for a row of an account set.
    RecordResult Record(qint32 accountSetId, Outcome outcome, qint32 rowId, bool backup, const QString& newRemoteId);

private:
    DataModule& data_;
    ProcessValues& values_;
    const LogWriter& log_;
};
