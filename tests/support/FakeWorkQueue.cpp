/*
 * Hands out queued rows and takes back their outcomes, with rows_ as the shared state.
 * NextPendingRow() walks a set in row id order and returns the first eligible row; Record() then
 * changes that row's state and count, which decides whether the next look returns it again. A
 * refused write leaves the row as it was, so it stays eligible.
 */
#include "support/FakeWorkQueue.h"

#include "db/PicFileQueue.h"

namespace {

// The inner cast to quint32 keeps a negative id from spreading its sign bits over the other half.
// Set 1 with row 2 gives 4294967298 (2 to the 32nd, plus 2).
quint64 Key(qint32 accountSetId, qint32 rowId) { return (quint64(quint32(accountSetId)) << 32) | quint32(rowId); }

}  // namespace

void FakeWorkQueue::Clear() {
    rows_.clear();
    refused_.clear();
    picksAtMs_.clear();
    records_.clear();
    nextRowCalls_ = 0;
    releases_ = 0;
}

void FakeWorkQueue::AddRow(qint32 accountSetId, qint32 rowId, const QString& fileName, const QString& customName) {
    Row row;
    row.pending.picfileid = rowId;
    row.pending.filename = fileName;
    row.pending.username = customName;
    rows_[accountSetId][rowId] = row;
}

FakeWorkQueue::Row FakeWorkQueue::RowOf(qint32 accountSetId, qint32 rowId) const {
    const auto set = rows_.constFind(accountSetId);
    if (set == rows_.constEnd()) return {};
    const auto it = set->find(rowId);
    return it == set->end() ? Row{} : it->second;
}

FakeWorkQueue::Row* FakeWorkQueue::Find(qint32 accountSetId, qint32 rowId) {
    const auto set = rows_.find(accountSetId);
    if (set == rows_.end()) return nullptr;
    const auto it = set->find(rowId);
    return it == set->end() ? nullptr : &it->second;
}

void FakeWorkQueue::RefuseWrites(qint32 accountSetId, qint32 rowId, bool refuse) {
    if (refuse) {
        refused_.insert(Key(accountSetId, rowId));
    } else {
        refused_.remove(Key(accountSetId, rowId));
    }
}

// As the pending-row selection: state 0 below the attempt limit, the oldest first.
std::optional<PendingRow> FakeWorkQueue::NextPendingRow(qint32 accountSetId, bool, std::optional<qint32> afterRow) {
    ++nextRowCalls_;
    // A look that continues after a row belongs to a pick already begun, so it raises
    // nextRowCalls_ but adds no time here.
    if (!afterRow) picksAtMs_.append(clock_.MonotonicMs());
    // value() gives a copy of the set's map, empty for an unknown set, so the loop needs no check
    // of its own.
    for (const auto& [id, row] : rows_.value(accountSetId)) {
        if (afterRow && id <= *afterRow) continue;
        if (row.state == 0 && row.times < kMaxAttempts) return row.pending;
    }
    return std::nullopt;
}

// As the write-back's statements: a success counts its attempt, a failure counts one until
// the last, which gives the row up, and giving up gives it up at once.
RecordResult FakeWorkQueue::Record(qint32 accountSetId, Outcome outcome, qint32 rowId, bool,
                                   const QString& newRemoteId) {
    RecordResult result;
    Row* row = Find(accountSetId, rowId);
    if (outcome == Outcome::None) {
        // No outcome means nothing to store: this succeeds even for an unknown or refused row.
        result.written = true;
    } else if (refused_.contains(Key(accountSetId, rowId)) || !row) {
        result.error = RefusalText();
    } else {
        result.written = true;
        if (outcome == Outcome::Success) {
            row->state = 1;
            ++row->times;
            row->remoteId = newRemoteId;
        } else if (outcome == Outcome::Failure && row->times < kMaxAttempts) {
            // The failure that reaches the limit reports givenUp but leaves state at 0; the count
            // alone then hides the row from NextPendingRow().
            ++row->times;
            result.givenUp = row->times >= kMaxAttempts;
        } else {
            row->state = 2;
            row->times = kMaxAttempts;
            result.givenUp = true;
        }
    }
    // Refused calls are noted too, with written false.
    records_.append({clock_.MonotonicMs(), accountSetId, rowId, outcome, result.written, result.givenUp});
    return result;
}
