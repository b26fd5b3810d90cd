#pragma once

#include "service/ServiceObserver.h"

class NoticeCenter;

// What the transfer service sees of the notices: rows given up and the stores' runs reach the
// notice events, the worker's passes poll them.
class NoticeServiceObserver final : public ServiceObserver {
public:
    explicit NoticeServiceObserver(NoticeCenter& center) : center_(center) {}

    void RowGivenUp(const GivenUpRow& row) override;
    void StoreRan(const QString& storeName, bool backup, const QString& failure) override;
    void WorkerPass() override;
    void FolderAway(const QString& folderWord, const QString& folder, bool away) override;
    void DatabaseAway(const QString& accountSet, const QString& reason, bool away) override;

private:
    NoticeCenter& center_;
};
