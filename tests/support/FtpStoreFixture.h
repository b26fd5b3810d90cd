#pragma once

// The FTP store against the real test FTP server, run as the worker runs it: over a store
// run of the test's own settings and file list, with a temporary program folder, the system
// clock and a sink that records (and can call a hook on the transferring thread).
//
//   FtpStoreTest::SetUp: nothing started yet
//   StartServer(FtpServerOptions().WithoutUtf8());
//   UseBackup();  BakFile("a.jpg", PatternBytes(10));  SetFiles({"a.jpg"});
//   const QString result = Run();  // the messages; Result() holds the typed result

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>

#include "config/ServiceSettings.h"
#include "config/SetupSettings.h"
#include "stores/ProcessPartFolder.h"
#include "stores/ftp/FtpStore.h"
#include "support/FtpServerFixture.h"
#include "support/RecordingSink.h"
#include "transfer/Clock.h"
#include "transfer/StoreRun.h"

// Records every call in a RecordingSink and, before recording, runs the hook that matches
// the call, on the calling thread.
class HookedSink final : public UiSink {
public:
    std::function<void(const PartProgressView&)> onPartProgress;
    std::function<void(ProgressOp operation)> onPanel;

    void AddListEntry(const ListEntry& entry) override { recorded.AddListEntry(entry); }
    void SetStoreCaption(const QString& caption) override { recorded.SetStoreCaption(caption); }
    void ProgressPanel(ProgressOp operation, int fileCount) override;
    void ShowPartProgress(const PartProgressView& view) override;
    void SetStatusPanels(const QString& account, const QString& status) override {
        recorded.SetStatusPanels(account, status);
    }
    void SetStatusPanel(const QString& status) override { recorded.SetStatusPanel(status); }
    void SetServiceSwitch(const QString& caption, int image) override { recorded.SetServiceSwitch(caption, image); }
    void ShowWait(const QString& text) override { recorded.ShowWait(text); }
    void HideWait() override { recorded.HideWait(); }
    void ShowInfo(const QString& text) override { recorded.ShowInfo(text); }
    void ShowTrayNotice(const QString& title, const QString& text) override { recorded.ShowTrayNotice(title, text); }
    void SetGivenUpPanel(const QString& text, const QString& hint) override { recorded.SetGivenUpPanel(text, hint); }

    RecordingSink recorded;
};

class FtpStoreTest : public ::testing::Test {
protected:
    static constexpr qint64 kPart = 1'048'576;

    void SetUp() override;
    void TearDown() override;

    FtpServerFixture& StartServer(FtpServerOptions options = {});
    FtpServerFixture& Server() { return *server_; }

    // Settings for the running server: FTP enabled, folder "pictures", backup from BakFolder()
    // or restore into RestoreFolder().
    void UseBackup();
    void UseRestore();
    ServiceSettings& Settings() { return settings_; }
    FtpStore& Store() { return *store_; }

    void SetFiles(const QStringList& files) { files_ = files; }
    const QStringList& Files() const { return files_; }
    // Runs the store and returns its messages; the typed result stays in Result().
    QString Run(StoreMode mode = StoreMode::Transfer);
    const StoreResult& Result() const { return result_; }
    // The service's stop, from any thread: the stop query says stop and the store is asked
    // to drop its connection. Cleared by the next Run().
    void AskStop();

    QString ProgramFolder() const { return dir_.path(); }
    QString BakFolder() const { return dir_.path() + QStringLiteral("/bak/"); }
    QString RestoreFolder() const { return dir_.path() + QStringLiteral("/restore/"); }
    // This process's own part folder under the program folder.
    QString PartFolder() const { return ProcessPartFolder(dir_.path(), QStringLiteral("F_BlockList")); }
    void BakFile(const QString& name, const QByteArray& bytes);
    // A file put straight into the server's folder "pictures".
    void RemoteFile(const QString& name, const QByteArray& bytes);
    QString RemotePath(const QString& name) const;
    // Files of the server's folder "pictures" under an upload's temporary or aside names: of
    // that final name, or of any when it is empty.
    QStringList RemoteTemporaryFiles(const QString& finalName = {}) const;

    // How many error records carry the location code.
    int ErrorRecords(const QString& locationCode) const;
    // Commands the server received that start with the text.
    int CommandCount(const QString& prefix) const;

    QTemporaryDir dir_;
    SetupSettings setup_;
    SystemClock clock_;
    HookedSink sink_;
    Clock* runClock_ = &clock_;  // what later runs are given (a test may set its own)

private:
    std::unique_ptr<FtpServerFixture> server_;
    std::unique_ptr<FtpStore> store_;
    ServiceSettings settings_;
    QStringList files_;
    StoreResult result_;
    std::atomic<bool> stop_{false};
};
