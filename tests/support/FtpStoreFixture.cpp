/*
 * Sets up store runs against a real FTP server and inspects both sides afterwards. A test calls
 * StartServer(), then UseBackup() or UseRestore() to fill the settings, places files and calls
 * Run(), which keeps its outcome in result_. The checks read the server's folder on disk, its
 * command log and the program's error log.
 */
#include "support/FtpStoreFixture.h"

#include <QDir>
#include <QFile>

#include "stores/ftp/FtpUploadNames.h"
#include "support/ByteFiles.h"
#include "support/ErrorLogText.h"
#include "support/StoreLogins.h"
#include "support/StoreRunner.h"
#include "support/TestSetup.h"

void FtpStoreTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    QDir().mkpath(BakFolder());
    QDir().mkpath(RestoreFolder());
    setup_ = TestSetupSettings();
    // Parts, with a pause short enough for tests; at 0 a file goes up in one STOR.
    setup_.ftpPartPauseMs = 1;
    store_ = std::make_unique<FtpLanes>();
}

void FtpStoreTest::TearDown() {
    // The store goes first, so the server is still there while the store is destroyed.
    store_.reset();
    server_.reset();
}

FtpServerFixture& FtpStoreTest::StartServer(FtpServerOptions options) {
    // The new server is up before the old one is destroyed. Fill the settings again afterwards, as
    // the login is taken from server_.
    server_ = std::make_unique<FtpServerFixture>(options);
    return *server_;
}

void FtpStoreTest::UseBackup() {
    ServiceSettings& s = settings_;
    s.M_flag0 = 1;
    s.M_flag1 = 0;
    s.Bak_path = BakFolder();
    s.Restore_path = RestoreFolder();
    ApplyFtpLogin(s, *server_, QStringLiteral("pictures"));
}

void FtpStoreTest::UseRestore() {
    // Needs a started server, as UseBackup() does; the flags alone differ between the two
    // directions.
    UseBackup();
    settings_.M_flag0 = 0;
    settings_.M_flag1 = 1;
}

QString FtpStoreTest::Run(StoreMode mode) {
    // A stop flag set before the run is cleared here, so AskStop() has to come while the run is
    // going on.
    stop_ = false;
    result_ = RunStore(*store_, mode, {settings_, setup_, sink_, *runClock_, ProgramFolder(), files_, {}, stop_});
    return result_.Messages();
}

void FtpStoreTest::AskStop() {
    stop_ = true;
    store_->RequestDisconnect();
}

void FtpStoreTest::BakFile(const QString& name, const QByteArray& bytes) {
    // The name is appended directly, so BakFolder() must end with a separator.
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
    // For "a.jpg" this matches "a.jpg.", any text, then the suffix; an empty name matches every
    // file with the suffix.
    const QString pattern =
        (finalName.isEmpty() ? QStringLiteral("*") : finalName + QStringLiteral(".*")) + kFtpTemporarySuffix;
    return QDir(server_->PathOf(QStringLiteral("pictures"))).entryList({pattern}, QDir::Files | QDir::Hidden);
}

int FtpStoreTest::ErrorRecords(const QString& locationCode) const {
    return int(ReadErrorLogText(ProgramFolder()).count(locationCode));
}

// Counts from the server's start, over all runs against it.
int FtpStoreTest::CommandCount(const QString& prefix) const {
    int count = 0;
    for (const QString& command : server_->Commands())
        if (command.startsWith(prefix)) ++count;
    return count;
}
