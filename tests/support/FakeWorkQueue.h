#pragma once

// The queue table in memory, for the worker's tests without a database server: rows per
// account set with the state, attempt count and remote id the SQL would write, a switch
// that refuses the write-backs of a row, and a note of every call with the fake time.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <map>

#include "db/WorkQueue.h"
#include "transfer/Clock.h"

class FakeWorkQueue final : public WorkQueue {
public:
    // One row as the table holds it, in the worker's direction.
    struct Row {
        PendingRow pending;
        int state = 0;  // 0 pending, 1 done, 2 given up
        int times = 0;  // counted attempts
        QString remoteId;
    };
    struct RecordCall {
        qint64 atMs = 0;
        qint32 accountSetId = 0;
        qint32 rowId = -1;
        Outcome outcome = Outcome::None;
        bool written = false;
        bool givenUp = false;
    };

    explicit FakeWorkQueue(Clock& clock) : clock_(clock) {}

    // Empties the table and forgets the calls.
    void Clear();
    void AddRow(qint32 accountSetId, qint32 rowId, const QString& fileName, const QString& customName = {});
    Row RowOf(qint32 accountSetId, qint32 rowId) const;
    // While set, every write-back of the row is refused with RefusalText().
    void RefuseWrites(qint32 accountSetId, qint32 rowId, bool refuse);
    static QString RefusalText() { return QStringLiteral("触发器拒绝写入"); }

    std::optional<PendingRow> NextPendingRow(qint32 accountSetId, bool backup, std::optional<qint32> afterRow) override;
    RecordResult Record(qint32 accountSetId, Outcome outcome, qint32 rowId, bool backup,
                        const QString& newRemoteId) override;
    void Release() override { ++releases_; }

    // The fake times of the looks that began a pick (from the start of the account set).
    QList<qint64> PicksAtMs() const { return picksAtMs_; }
    int NextRowCalls() const { return nextRowCalls_; }
    QList<RecordCall> RecordCalls() const { return records_; }
    int Releases() const { return releases_; }

private:
    Row* Find(qint32 accountSetId, qint32 rowId);

    Clock& clock_;
    QHash<qint32, std::map<qint32, Row>> rows_;  // per account set, by row id
    QSet<quint64> refused_;
    QList<qint64> picksAtMs_;
    QList<RecordCall> records_;
    int nextRowCalls_ = 0;
    int releases_ = 0;
};
