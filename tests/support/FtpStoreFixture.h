#pragma once

// The FTP store against the real test FTP server, with the service object it works for:
// a temporary program folder, the system clock, a sink that records (and can call a hook on
// the transferring thread), no database (the store never needs one).
//
//   FtpStoreTest::SetUp: nothing started yet
//   StartServer(FtpServerOptions().WithoutUtf8());
//   UseBackup();  BakFile("a.jpg", PatternBytes(10));  SetFiles({"a.jpg"});
//   const QString result = Run();

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "config/SetupSettings.h"
#include "transfer/Clock.h"
#include "service/TransferService.h"
#include "stores/ProcessPartFolder.h"
#include "stores/ftp/FtpStore.h"
#include "support/FtpServerFixture.h"
#include "support/RecordingSink.h"
#include "support/StoreService.h"

// Records every call in a RecordingSink and, before recording, runs the hook that matches
// the call, on the calling thread.
class HookedSink final : public UiSink {
public:
    std::function<void(const PartProgressView&)> onPartProgress;
    std::function<void(int operation)> onPanel;

    void AddListEntry(const ListEntry& entry) override { recorded.AddListEntry(entry); }
    void SetStoreCaption(const QString& caption) override { recorded.SetStoreCaption(caption); }
    void ProgressPanel(int operation, int fileCount) override;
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
    void SetGivenUpPanel(const QString& text, const QString& hint) override {
        recorded.SetGivenUpPanel(text, hint);
    }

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
    ServiceSettings& Settings() { return service_->settings; }
    TransferState& State() { return service_->state; }
    TransferService& Service() { return *service_; }
    FtpStore& Store() { return *store_; }

    void SetFiles(const QStringList& files) { service_->state.fileList = files; }
    QString Run(int mode = StoreMode::kTransfer);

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

private:
    std::unique_ptr<FtpServerFixture> server_;
    // Declared before the service: the service still calls the store while it is destroyed.
    std::unique_ptr<FtpStore> store_;
    std::unique_ptr<StoreService> harness_;
    TransferService* service_ = nullptr;
};
