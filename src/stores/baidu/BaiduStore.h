#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "stores/LaneStore.h"
#include "stores/baidu/BaiduRestore.h"
#include "stores/baidu/BaiduUploader.h"

struct SetupSettings;
class BaiduSession;
class SharedToken;

// The Baidu Netdisk store: uploads the files of the run's file list from the backup
// folder into the application folder of the netdisk, or fetches them back into the
// restore folder; in probe mode it sends (and in restore mode fetches back) a
// generated test file.
//
// A run (the shared entry loop): token check (BaiduSession: code -> token, renewal after 30
// calendar days) -> [restore: the row's download links] -> per entry an upload
// (BaiduUploader) or a download (BaiduRestore) -> an entry whose answer refused the token:
// a new token, the entry once more (once per run).
//
// An upload never replaces a copy of other bytes without keeping it (StoreKeeps says what
// the netdisk holds for a local file):
//
//   upload refusing an existing file -> none there: done
//     -> the netdisk's copy fetched by its path -> same size and MD5: uploaded again over it
//     -> else: that copy uploaded under its kept name (KeptCopyName), then the file over it
//
// A stop reaches the run through the progress callbacks of both clients (the run's stop
// query) or through RequestDisconnect, which aborts the running request; the run then
// reports "序号n：终止传输！".
//
// As one of several lanes of a row (token given), the token check and a renewal go through
// the lanes' SharedToken: one lane at a time has a new token, the others take it; each lane
// cuts its parts in a folder of its own.
class BaiduStore final : public LaneStore {
public:
    explicit BaiduStore(const SetupSettings& setup, SharedToken* token = nullptr, int lane = 0);
    ~BaiduStore() override;

    void RequestDisconnect() override;  // any thread

    void RunBaiduStore(StoreRun& run) { Run(run); }
    qint64 BusyAnswersOfRun() const override;

    // Whether the netdisk holds a copy of a local file of that size: it takes no empty file
    // (its precreate answers errno 2), so an empty variant is not sent and not expected.
    static bool StoreKeeps(qint64 localSize) { return localSize != 0; }

private:
    // The protocol the shared loop drives.
    void BeginRun() override;
    EntryResult Authorize() override;
    QString WriteTestFile() override;
    void BeforeRestore() override;
    void BeginEntry() override;
    EntryResult Upload(const StoreEntry& entry) override;
    EntryResult Download(const StoreEntry& entry) override;
    [[noreturn]] void RaiseStop() override;
    QString RunFailureText(const std::exception& e) override;

    EntryResult ProbeDownload(const StoreEntry& entry);
    BaiduUploader::Outcome UploadKeepingOlder(const StoreEntry& entry, const QString& remotePath,
                                              const QString& partFolder);
    BaiduUploader::Outcome ReplaceKeepingOlder(const StoreEntry& entry, const QString& remotePath,
                                               const QString& partFolder);
    // Failure texts of the pieces follow "序号n": the number is the entry's.
    EntryResult NumberedEntry(EntryResult result) const;
    template <typename Attempt>
    EntryResult WithTokenRenewal(Attempt attempt);
    QString RemotePath(const QString& remoteName) const;
    // A new token by the refresh token, or the one another lane had since; empty when it
    // worked, else why not.
    QString RenewToken();

    SharedToken* const token_;  // null: the store's runs are its own
    const int lane_;
    QString PartFolder() const;
    const std::unique_ptr<BaiduSession> session_;
    const std::unique_ptr<BaiduUploader> uploader_;
    const std::unique_ptr<BaiduRestore> restore_;
    QList<BaiduLink> links_;  // the row's download links, fetched once per run
    qint64 busyAtRunStart_ = 0;
};
