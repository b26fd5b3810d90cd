/*
 * Passes the worker's events on to whichever observer the atomic pointer holds at that moment, and
 * drops them when it holds none. Each forwarder loads the pointer once, so the null test and the
 * call see the same target even if Set runs in between. StoreRunFailure judges a store's result in
 * the same terms as StoreRan, where an empty text means success.
 */
#include "service/ServiceObserver.h"

#include "transfer/StoreResult.h"

void ObserverSlot::RowGivenUp(const GivenUpRow& row) {
    if (ServiceObserver* target = target_.load()) target->RowGivenUp(row);
}

void ObserverSlot::StoreRan(const QString& storeName, bool backup, const QString& failure) {
    if (ServiceObserver* target = target_.load()) target->StoreRan(storeName, backup, failure);
}

void ObserverSlot::WorkerPass() {
    if (ServiceObserver* target = target_.load()) target->WorkerPass();
}

void ObserverSlot::FolderAway(const QString& folderWord, const QString& folder, bool away) {
    if (ServiceObserver* target = target_.load()) target->FolderAway(folderWord, folder, away);
}

void ObserverSlot::DatabaseAway(const QString& accountSet, const QString& reason, bool away) {
    if (ServiceObserver* target = target_.load()) target->DatabaseAway(accountSet, reason, away);
}

std::optional<QString> StoreRunFailure(const StoreResult& result) {
    if (!result.Failed()) return QString();
    if (result.HasFailure(OutcomeKind::Stopped)) return std::nullopt;
    // Entries that failed only as Changing, with no run failure, leave this false and the result
    // null; one entry that failed otherwise brings in all the messages.
    bool telling = result.runFailure.has_value();
    for (const EntryResult& entry : result.entries)
        if (entry.Failed() && entry.kind != OutcomeKind::Changing) telling = true;
    if (!telling) return std::nullopt;
    return result.Messages();
}
