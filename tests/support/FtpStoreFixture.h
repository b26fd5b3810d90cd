#pragma once

// The FTP store against the real test FTP server, run as the worker runs it: on its lanes
// (setup_.parallelFiles connections for a backup's files), over a store run of the test's own
// settings and file list, with a temporary program folder, the system clock and a sink that
// records (and can call a hook on the transferring thread).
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
#include "stores/ftp/FtpLanes.h"
#include "stores/ftp/FtpStore.h"
#include "support/FtpServerFixture.h"
#include "support/HookedSink.h"
#include "transfer/Clock.h"
#include "transfer/StoreRun.h"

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
    FtpLanes& Store() { return *store_; }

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
    std::unique_ptr<FtpLanes> store_;
    ServiceSettings settings_;
    QStringList files_;
    StoreResult result_;
    std::atomic<bool> stop_{false};
};
