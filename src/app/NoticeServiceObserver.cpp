/*
 * Translates the transfer service's callbacks into calls on the notice centre, keeping no state of
 * its own. An empty failure text counts as a successful store run, and the away flag chooses
 * between the loss and the return, which is reported by folder word or account set alone.
 */
#include "app/NoticeServiceObserver.h"

#include "notice/NoticeCenter.h"

void NoticeServiceObserver::RowGivenUp(const GivenUpRow& row) {
    center_.RowGivenUp({row.accountSet, row.customName, row.fileName, row.why});
}

void NoticeServiceObserver::StoreRan(const QString& storeName, bool backup, const QString& failure) {
    if (failure.isEmpty()) {
        center_.StoreSucceeded(storeName);
    } else {
        center_.StoreFailed(storeName, backup, failure);
    }
}

void NoticeServiceObserver::WorkerPass() { center_.Poll(); }

void NoticeServiceObserver::FolderAway(const QString& folderWord, const QString& folder, bool away) {
    if (away) {
        center_.FolderAway(folderWord, folder);
    } else {
        center_.FolderBack(folderWord);
    }
}

void NoticeServiceObserver::DatabaseAway(const QString& accountSet, const QString& reason, bool away) {
    if (away) {
        center_.DatabaseAway(accountSet, reason);
    } else {
        center_.DatabaseBack(accountSet);
    }
}
