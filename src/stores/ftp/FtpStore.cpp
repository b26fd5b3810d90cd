#include "stores/ftp/FtpStore.h"

#include <QDir>
#include <QFileInfo>

#include "base/ProcessValues.h"
#include "config/SetupSettings.h"
#include "logs/LocationCodes.h"
#include "stores/ProcessPartFolder.h"
#include "stores/ftp/FtpRemoteFolder.h"
#include "stores/ftp/FtpTestFile.h"

namespace {

// The read time-out of the store; the connect time-out stays the client's own.
constexpr long kReadTimeoutSeconds = 60;

}  // namespace

FtpStore::FtpStore() {
    client_.SetWorkCallback([this](const FtpWorkEvent& event) { return OnWorkEvent(event); });
}

void FtpStore::RequestDisconnect() { client_.RequestDisconnect(); }

void FtpStore::Open() {
    detailFlag_ = 1;
    const ServiceSettings& settings = Settings();
    FtpTimeouts timeouts;
    timeouts.stallSeconds = kReadTimeoutSeconds;
    client_.SetTimeouts(timeouts);
    // Never a quiet fall-back to plain FTP: a server that refuses TLS fails the run.
    client_.SetSecurity({CurrentRun().setup.ftpTls == 1, CurrentRun().setup.caBundle});
    client_.Connect(settings.F_host, settings.F_port, settings.F_username, settings.F_password);
    ChooseEncoding();
    EnterFtpFolder(client_, settings.F_folder);
}

void FtpStore::ChooseEncoding() {
    if (!client_.HasFeature(QStringLiteral("UTF8"))) {
        client_.SetEncodingUtf8(false);
        return;
    }
    // Some servers know only the older spelling; its answer changes nothing here.
    if (client_.SendCommand(QStringLiteral("OPTS UTF8 ON")).code != 200)
        client_.SendCommand(QStringLiteral("OPTS UTF-8 NLST"));
    client_.SetEncodingUtf8(true);
}

QString FtpStore::WriteTestFile() {
    const StoreRun& run = CurrentRun();
    return FtpTestFile::Write(run.programFolder, run.backup, run.customerName);
}

EntryOutcome FtpStore::Upload(const StoreEntry& entry) {
    localPath_ = entry.localPath;
    return EntryOutcome::FromText(FtpUploadFile());
}

EntryOutcome FtpStore::Download(const StoreEntry& entry) {
    localPath_ = entry.localPath;
    const QString outcome = FtpFileCheck(localPath_, true);
    if (outcome == kFtpNotOnServer) return EntryOutcome::NotOnStore();
    if (!outcome.isEmpty()) return EntryOutcome::Failed(outcome);
    return EntryOutcome::FromText(FtpDownloadFile());
}

QString FtpStore::RunFailureText(const QString& message) {
    WriteErrorLog(LocationCode::kFtpStore, message);
    if (CurrentRun().mode == StoreMode::kVerification) return QStringLiteral("验证失败！详细信息：") + message;
    if (CurrentRun().backup) return Numbered(QStringLiteral("：上传图文失败！详细信息：") + message);
    return Numbered(QStringLiteral("：下载图文失败！详细信息：") + message);
}

void FtpStore::Close() { client_.Disconnect(); }

// The stop check of the service asks for the connection to be dropped together with the
// abort flag; what the run meets here is that dropped connection.
void FtpStore::RaiseStop() {
    client_.Disconnect();
    throw AbortedSocketError();
}

void FtpStore::CheckStop() {
    if (StopAsked()) RaiseStop();
}

QString FtpStore::PartFolder() const {
    return ProcessPartFolder(CurrentRun().programFolder, QStringLiteral("F_BlockList"));
}

bool FtpStore::OnWorkEvent(const FtpWorkEvent& event) {
    switch (event.kind) {
        case FtpWorkEvent::Kind::Begin:
            return MyidFTPWorkBegin(event);
        case FtpWorkEvent::Kind::Progress:
            return MyidFTPWork(event);
        case FtpWorkEvent::Kind::End:
            return true;
    }
    return true;
}

bool FtpStore::MyidFTPWorkBegin(const FtpWorkEvent&) { return !StopAsked(); }

bool FtpStore::MyidFTPWork(const FtpWorkEvent& event) {
    // The transfer is cut short here, on its own thread; the client drops the connection.
    if (StopAsked()) return false;
    if (!HasReporter()) return true;
    if (detailFlag_ != 1) {
        Reporter().ShowDetail(false);
        return true;
    }
    if (fileSize_ < 0 && event.total > 0) Reporter().SetTotal(event.total);
    Reporter().ShowDetail(true);
    FtpShowProgress(event.bytes);
    return true;
}

void FtpStore::FtpShowProgress(qint64 count) { Reporter().Progress(count); }
