#pragma once

#include <QString>
#include <atomic>
#include <optional>

struct StoreResult;

// One row given up for good, with its names as the entries show them and why.
struct GivenUpRow {
    QString accountSet;
    QString customName;
    QString fileName;
    QString why;
    bool backup = true;
};

// What the service tells whoever listens beyond the window (the notices): rows given up,
// each store's run over a row, the worker's passes. Called on the worker's thread; an
// implementation must return at once.
class ServiceObserver {
public:
    virtual ~ServiceObserver() = default;
    virtual void RowGivenUp(const GivenUpRow& row) = 0;
    // failure empty: the store did its part of the row.
    virtual void StoreRan(const QString& storeName, bool backup, const QString& failure) = 0;
    virtual void WorkerPass() = 0;
    // The folder of the direction ("备份文件夹" / "恢复文件夹") found away, or there again after.
    virtual void FolderAway(const QString& folderWord, const QString& folder, bool away) = 0;
    // An account set's database that a pick could not read (with the reason), or could again.
    virtual void DatabaseAway(const QString& accountSet, const QString& reason, bool away) = 0;
};

// The service's end of it: forwards to the observer set last, or to nobody.
class ObserverSlot final : public ServiceObserver {
public:
    void Set(ServiceObserver* observer) { target_.store(observer); }
    void RowGivenUp(const GivenUpRow& row) override;
    void StoreRan(const QString& storeName, bool backup, const QString& failure) override;
    void WorkerPass() override;
    void FolderAway(const QString& folderWord, const QString& folder, bool away) override;
    void DatabaseAway(const QString& accountSet, const QString& reason, bool away) override;

private:
    std::atomic<ServiceObserver*> target_{nullptr};
};

// How a store's run over a row counts for its health: nothing when it says nothing (stopped,
// a file still being written), an empty text when it did its part, else its failure.
std::optional<QString> StoreRunFailure(const StoreResult& result);
