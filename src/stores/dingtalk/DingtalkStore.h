#pragma once

#include <QString>
#include <memory>
#include <mutex>

#include "stores/LaneStore.h"
#include "stores/dingtalk/DingtalkOutcome.h"
#include "stores/dingtalk/DingtalkRestore.h"

struct SetupSettings;
class DingtalkSession;
class DingtalkPreparation;
class DingtalkUploader;
class DingtalkPanelProgress;
class SharedToken;

// The DingTalk drive store: uploads the run's files into the storage folder of the
// organisation space, or fetches them back from it; in probe mode it sends (and in
// restore mode fetches back) a generated test file.
//
// A run (the shared entry loop): preparation (token by age, unionId, space, folder)
//   -> [restore: the row's names looked up in the folder's listing, kept from row to row]
//   -> per entry an upload (DingtalkUploader) or a download (DingtalkRestore); a restore's
//      picture absent from a folder that lists no file at all fails as FolderAway (the
//      wrong folder says nothing about the row)
//   -> an entry whose answer refused the token: a new token, the entry once more (once
//      per run).
// An upload never replaces a file of other bytes without keeping it:
//   upload refusing an existing file -> none there: done
//     -> the folder's copy fetched -> same size and MD5: left as it is
//     -> else: that copy uploaded under its kept name (KeptCopyName), then the file over it
// A stop reaches the run through the run's stop query, checked by every progress report
// of the three clients, or through RequestDisconnect; the run reports "序号n：终止传输！".
//
// As one of several lanes of a row (token given), the preparation and a renewal go through
// the lanes' SharedToken: one lane at a time asks for a token, the others take it; each lane
// keeps an older copy in a folder of its own.
class DingtalkStore final : public LaneStore {
public:
    explicit DingtalkStore(const SetupSettings& setup, SharedToken* token = nullptr, int lane = 0);
    ~DingtalkStore() override;

    void RequestDisconnect() override;  // any thread
    void RunDingtalkStore(StoreRun& run) { Run(run); }
    qint64 BusyAnswersOfRun() const override;

    // Whether the drive holds a copy of a local file of that size: every file, an empty
    // one as one empty part. The upload and the verification's checker both follow it.
    static bool StoreKeeps(qint64 /*localSize*/) { return true; }

private:
    void BeginRun() override;
    EntryResult Authorize() override;
    QString WriteTestFile() override;
    void BeforeRestore() override;
    void BeginEntry() override;
    EntryResult Upload(const StoreEntry& entry) override;
    EntryResult Download(const StoreEntry& entry) override;
    [[noreturn]] void RaiseStop() override;
    QString RunFailureText(const std::exception& e) override;

    EntryResult Entry(const DingtalkOutcome& outcome, const QString& stopText) const;
    DingtalkOutcome UploadKeepingOlder(const StoreEntry& entry);
    DingtalkOutcome ReplaceKeepingOlder(const StoreEntry& entry);
    DingtalkOutcome FetchOlder(const QString& name, const QString& targetPath);
    template <typename Step>
    DingtalkOutcome WithTokenRenewal(Step step);
    bool RenewRefusedToken(DingtalkOutcome* renewal);

    const SetupSettings& setup_;
    SharedToken* const token_;  // null: the store's runs are its own
    const int lane_;
    std::mutex sessionMutex_;  // RequestDisconnect may come from another thread
    std::unique_ptr<DingtalkPanelProgress> progress_;
    std::unique_ptr<DingtalkSession> session_;
    std::unique_ptr<DingtalkPreparation> preparation_;
    std::unique_ptr<DingtalkUploader> uploader_;
    std::unique_ptr<DingtalkRestore> restore_;
    DingtalkFolderIndex folderIndex_;  // outlives the runs: one listing serves many rows
};
