/*
 * Connects an FtpStore, a service with the test's settings and a real FTP server, and gives tests
 * helpers to prepare files and inspect the outcome. A test calls StartServer() before UseBackup()
 * or UseRestore(), since these take the login from the running server, and then Run(). Remote
 * files are written and listed directly on disk, so the helpers add no commands to the server's
 * log.
 */
#include "support/FtpStoreFixture.h"

#include <QDir>
#include <QFile>

#include "stores/ftp/FtpUploadNames.h"
#include "support/ByteFiles.h"
#include "support/ErrorLogText.h"
#include "support/StoreLogins.h"

void HookedSink::ProgressPanel(int operation, int fileCount) {
    // The hook comes first, so while it runs the call is not yet visible in recorded.
    if (onPanel) onPanel(operation);
    recorded.ProgressPanel(operation, fileCount);
}

void HookedSink::ShowPartProgress(const PartProgressView& view) {
    if (onPartProgress) onPartProgress(view);
    recorded.ShowPartProgress(view);
}

void FtpStoreTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    QDir().mkpath(BakFolder());
    QDir().mkpath(RestoreFolder());
    // Parts, with a pause short enough for tests; at 0 a file goes up in one STOR.
    setup_.ftpPartPauseMs = 1;
    harness_ = std::make_unique<StoreService>(ProgramFolder(), setup_, sink_, clock_);
    service_ = &harness_->Service();
    store_ = std::make_unique<FtpStore>();
    service_->SetStoreDriver(StoreKind::Ftp, store_.get());
}

void FtpStoreTest::TearDown() {
    // The service was given a raw pointer to the store, so it goes before the store, and the
    // server goes last.
    harness_.reset();
    store_.reset();
    server_.reset();
}

FtpServerFixture& FtpStoreTest::StartServer(FtpServerOptions options) {
    // Replaces an earlier server, which ends references to it; the new one is constructed before
    // the old one is destroyed.
    server_ = std::make_unique<FtpServerFixture>(options);
    return *server_;
}

void FtpStoreTest::UseBackup() {
    ServiceSettings& s = service_->settings;
    s.M_flag0 = 1;
    s.M_flag1 = 0;
    s.Bak_path = BakFolder();
    s.Restore_path = RestoreFolder();
    ApplyFtpLogin(s, *server_, QStringLiteral("pictures"));
}

void FtpStoreTest::UseRestore() {
    // Takes over the folders and login from the backup setup, then swaps the two flags.
    UseBackup();
    service_->settings.M_flag0 = 0;
    service_->settings.M_flag1 = 1;
}

QString FtpStoreTest::Run(int mode) {
    // Clears what an earlier run left in the state, so one test can call Run() repeatedly.
    service_->state.missingCount = 0;
    service_->state.abortFlag = false;
    service_->state.verificationFlag = mode == StoreMode::kVerification ? 1 : 0;
    service_->state.stopRequest = mode == StoreMode::kVerification ? -1 : 0;
    return service_->RunStoreDriver(StoreKind::Ftp, *store_, mode);
}

void FtpStoreTest::BakFile(const QString& name, const QByteArray& bytes) {
    ASSERT_TRUE(WriteFileBytes(BakFolder() + name, bytes)) << name.toStdString();
}

void FtpStoreTest::RemoteFile(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(server_->PathOf(QStringLiteral("pictures")));
    ASSERT_TRUE(WriteFileBytes(RemotePath(name), bytes)) << name.toStdString();
}

QString FtpStoreTest::RemotePath(const QString& name) const {
    return server_->PathOf(QStringLiteral("pictures/") + name);
}

QStringList FtpStoreTest::RemoteTemporaryFiles(const QString& finalName) const {
    // For "a.jpg" the pattern is "a.jpg.*" plus the suffix; an empty name gives "*" plus the
    // suffix. Hidden is needed to list names that start with a dot.
    const QString pattern = (finalName.isEmpty() ? QStringLiteral("*") : finalName + QStringLiteral(".*")) +
                            kFtpTemporarySuffix;
    return QDir(server_->PathOf(QStringLiteral("pictures"))).entryList({pattern}, QDir::Files | QDir::Hidden);
}

int FtpStoreTest::ErrorRecords(const QString& locationCode) const {
    // Counts occurrences in the text, so a code contained in a longer one is counted there too.
    return int(ReadErrorLogText(ProgramFolder()).count(locationCode));
}

int FtpStoreTest::CommandCount(const QString& prefix) const {
    int count = 0;
    for (const QString& command : server_->Commands())
        if (command.startsWith(prefix)) ++count;
    return count;
}
