#pragma once

#include <QString>
#include <optional>

#include "transfer/ProgressReporter.h"
#include "transfer/StoreDriver.h"
#include "transfer/StoreRun.h"

// One entry of the file list as a store handles it: where the file lies (or goes) here and
// its name on the store.
struct StoreEntry {
    int index = 0;  // position in the file list, from 0
    QString localPath;
    QString remoteName;
};

// What a store did with one entry.
struct EntryOutcome {
    enum class Kind { Done, NotOnStore, Stopped, Failed };
    Kind kind = Kind::Done;
    QString message;  // Stopped, Failed: the "序号..." text the result shows

    static EntryOutcome Done() { return {}; }
    static EntryOutcome NotOnStore() { return {Kind::NotOnStore, {}}; }
    static EntryOutcome Stopped(QString text) { return {Kind::Stopped, std::move(text)}; }
    static EntryOutcome Failed(QString text) { return {Kind::Failed, std::move(text)}; }
    // An empty text is success; anything else a failure with that text.
    static EntryOutcome FromText(QString text) { return text.isEmpty() ? Done() : Failed(std::move(text)); }
};

// The run every store driver shares; a store brings only its protocol. One run:
//
//   stop asked already? -> "序号n：终止传输！", nothing connected
//   Authorize (token)   -> a text ends the run here, nothing shown
//   Open (connect, folder) -> [verification: the test file replaces the file list]
//   panel begin -> [restore: BeforeRestore] -> per entry:
//       stop asked? -> RaiseStop
//       backup:  local file missing -> "上传图文失败！原始图文不存在！", else Upload
//       restore: Download (verification: Upload the test file first); NotOnStore counts missing
//   elapsed text
//   an error escaping any of this -> RunFailureText replaces the messages
//   Close (always, on this thread) -> panel end
//
// Entry messages are appended in list order. Runs on the calling thread (the worker or a
// verification thread), never two runs of one driver at a time.
class StoreEntryLoop : public StoreDriver {
public:
    void Run(StoreRun& run) final;

protected:
    // Per-run resets before anything else (item numbering, remote id list).
    virtual void BeginRun() {}
    virtual QString Authorize() { return {}; }
    virtual void Open() {}
    // Writes the store's verification test file; returns its full path.
    virtual QString WriteTestFile() = 0;
    virtual void BeforeRestore() {}
    // Each entry, once it is numbered and before its file is looked at.
    virtual void BeginEntry() {}
    virtual EntryOutcome Upload(const StoreEntry& entry) = 0;
    virtual EntryOutcome Download(const StoreEntry& entry) = 0;
    // Ends the run at a stop found between entries; throws.
    [[noreturn]] virtual void RaiseStop() = 0;
    // The result that replaces the messages when an error escapes the run.
    virtual QString RunFailureText(const QString& message) = 0;
    virtual void Close() {}

    StoreRun& CurrentRun() const { return *run_; }
    ProgressReporter& Reporter() { return *reporter_; }
    bool HasReporter() const { return reporter_.has_value(); }
    bool StopAsked() const { return run_ && run_->StopAsked(); }
    void WriteErrorLog(const QString& locationCode, const QString& message) const;
    // "序号" + the item number + the text.
    QString Numbered(const QString& text) const;

    // The item number of the entry being handled, from 1. A store decides in BeginRun
    // whether it starts again each run; failures before the first entry carry it.
    int itemNumber_ = 0;

private:
    void RunEntries();
    QString Entry(int index, const QString& entry);
    QString BackupEntry(int index, const QString& entry);
    QString RestoreEntry(int index, const QString& entry);
    void UseTestFile();

    StoreRun* run_ = nullptr;
    // New for every run: what it believes the panel shows must not outlive the run, since
    // the other stores show and hide the same panel between runs.
    std::optional<ProgressReporter> reporter_;
};
