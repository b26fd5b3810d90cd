#pragma once

#include <QString>
#include <optional>

#include "stores/FailureKind.h"
#include "transfer/ProgressReporter.h"
#include "transfer/StoreDriver.h"
#include "transfer/StoreResult.h"
#include "transfer/StoreRun.h"

// One entry of the file list as a store handles it: where the file lies (or goes) here and
// its name on the store.
struct StoreEntry {
    int index = 0;  // position in the file list, from 0
    QString localPath;
    QString remoteName;
};

// The run every store driver shares; a store brings only its protocol. One run:
//
//   stop asked already? -> run failure Stopped "序号n：终止传输！", nothing connected
//   Authorize (token)   -> a failure ends the run here, nothing shown
//   Open (connect, folder) -> [probe: the test file replaces the file list]
//   panel begin -> [restore: BeforeRestore] -> per entry:
//       stop asked? -> RaiseStop
//       backup:  local file missing -> Refused "上传图文失败！原始图文不存在！", else Upload;
//                size or time changed during it -> Changing instead of Done or Refused
//       restore: name too long for the local folder -> Refused "下载失败！详细信息：文件名...上限！",
//                else Download (probe: Upload the test file first); a store puts
//                what it fetched in place with PlaceRestoredFile
//   elapsed text
//   an error escaping any of this -> run failure of the error's kind (FailureKindOf), with
//                                    RunFailureText
//   Close (always, on this thread) -> panel end
//
// Entry results are kept in list order. Runs on the calling thread (the worker or a
// probe thread), never two runs of one driver at a time.
class StoreEntryLoop : public StoreDriver {
public:
    void Run(StoreRun& run) final;

protected:
    // Per-run resets before anything else (item numbering, remote id list).
    virtual void BeginRun() {}
    // Done when the run may go on; otherwise the failure that ends it.
    virtual EntryResult Authorize() { return EntryResult::Done(); }
    virtual void Open() {}
    // Writes the store's probe test file; returns its full path.
    virtual QString WriteTestFile() = 0;
    virtual void BeforeRestore() {}
    // Each entry, once it is numbered and before its file is looked at.
    virtual void BeginEntry() {}
    virtual EntryResult Upload(const StoreEntry& entry) = 0;
    virtual EntryResult Download(const StoreEntry& entry) = 0;
    // Ends the run at a stop found between entries; throws.
    [[noreturn]] virtual void RaiseStop() = 0;
    // The text of the run's failure when an error escapes the run.
    virtual QString RunFailureText(const std::exception& e) = 0;
    virtual void Close() {}

    StoreRun& CurrentRun() const { return *run_; }
    ProgressReporter& Reporter() { return *reporter_; }
    bool HasReporter() const { return reporter_.has_value(); }
    bool StopAsked() const { return run_ && run_->StopAsked(); }
    void WriteErrorLog(const QString& locationCode, const QString& message) const;
    // "序号" + the item number + the text.
    QString Numbered(const QString& text) const;
    // A failure of the current entry caught as an error: its kind from the error's type.
    EntryResult NumberedFailure(const std::exception& e, const QString& text) const {
        return FailureOf(e, Numbered(text));
    }
    EntryResult NumberedFailure(OutcomeKind kind, const QString& text) const {
        return EntryResult::Failure(kind, Numbered(text));
    }

    // The item number of the entry being handled, from 1. A store decides in BeginRun
    // whether it starts again each run; failures before the first entry carry it.
    int itemNumber_ = 0;

private:
    void RunEntries();
    void Entry(int index, const QString& entry);
    EntryResult BackupEntry(int index, const QString& entry);
    void RestoreEntry(int index, const QString& entry);
    void UseTestFile();

    StoreRun* run_ = nullptr;
    // New for every run: what it believes the panel shows must not outlive the run, since
    // the other stores show and hide the same panel between runs.
    std::optional<ProgressReporter> reporter_;
};
