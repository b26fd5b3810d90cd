#include "stores/ftp/FtpStore.h"

#include <QDir>
#include <QFileInfo>

#include "app/ProcessValues.h"
#include "logs/LocationCodes.h"
#include "service/Clock.h"
#include "service/FileNames.h"
#include "service/StatusTexts.h"
#include "service/StoreConfig.h"
#include "service/TransferService.h"
#include "stores/ftp/FtpTestFile.h"

namespace {

// The read time-out of the store; the connect time-out stays the client's own.
constexpr long kReadTimeoutSeconds = 60;

}  // namespace

FtpStore::FtpStore(TransferService& service) : service_(service) {
    client_.SetWorkCallback([this](const FtpWorkEvent& event) { return OnWorkEvent(event); });
}

void FtpStore::RequestDisconnect() { client_.RequestDisconnect(); }

void FtpStore::DisconnectNow() { client_.Disconnect(); }

QString FtpStore::RunFtpStore(int mode) {
    QString result;
    detailFlag_ = 1;
    reporter_.emplace(service_.Sink(), service_.Time());
    try {
        ConnectAndEnterFolder();
        if (mode == StoreMode::kVerification) PrepareTestFile();
        const QStringList files = service_.state.fileList;
        service_.Sink().ProgressPanel(ProgressOp::kBegin, int(files.size()));
        const qint64 runStartMs = service_.Time().MonotonicMs();
        for (int i = 0; i < files.size(); ++i) result += TransferEntry(i, files.at(i), mode);
        service_.state.elapsedTexts[StoreConfig::Index(StoreKind::Ftp)] =
            StatusTexts::ElapsedText(service_.Time().MonotonicMs() - runStartMs);
    } catch (const std::exception& e) {
        const QString message = ErrorText(e);
        service_.WriteErrorLog(LocationCode::kFtpStore, message);
        result = RunFailureText(mode, message);
    }
    Finish();
    return result;
}

void FtpStore::ConnectAndEnterFolder() {
    const ServiceSettings& settings = service_.settings;
    FtpTimeouts timeouts;
    timeouts.stallSeconds = kReadTimeoutSeconds;
    client_.SetTimeouts(timeouts);
    client_.Connect(settings.F_host, settings.F_port, settings.F_username, settings.F_password);
    ChooseEncoding();
    if (!FtpFileCheck(settings.F_folder, false).isEmpty()) client_.MakeDir(settings.F_folder);
    client_.ChangeDir(settings.F_folder);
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

void FtpStore::PrepareTestFile() {
    const ProcessValues& values = service_.Values();
    const QString path = FtpTestFile::Write(values.programFolder, service_.settings.IsBackup(), values.customerName);
    service_.state.fileList.clear();
    if (QFileInfo::exists(path)) service_.state.fileList.append(path);
}

QString FtpStore::TransferEntry(int index, const QString& entry, int mode) {
    CheckStop();
    service_.Sink().ProgressPanel(ProgressOp::kStep, 0);
    itemNumber_ = index + 1;
    return service_.settings.IsBackup() ? BackupEntry(entry, mode) : RestoreEntry(entry, mode);
}

QString FtpStore::BackupEntry(const QString& entry, int mode) {
    localPath_ = mode == StoreMode::kTransfer ? service_.settings.Bak_path + entry : entry;
    if (QFileInfo(localPath_).isFile()) return FtpUploadFile();
    return Numbered(QStringLiteral("：上传图文失败！原始图文不存在！"));
}

QString FtpStore::RestoreEntry(const QString& entry, int mode) {
    QString result;
    if (mode == StoreMode::kTransfer) {
        localPath_ = service_.settings.Restore_path + entry;
    } else {
        // The test file goes up first, so that there is something to fetch back.
        localPath_ = entry;
        result += FtpUploadFile();
        localPath_ = service_.settings.Restore_path + FileNames::NamePart(entry);
    }
    QString outcome = FtpFileCheck(localPath_, true);
    if (outcome.isEmpty()) {
        outcome = FtpDownloadFile();
    } else if (outcome == kFtpNotOnServer) {
        outcome.clear();
        ++service_.state.missingCount;
    }
    return result + outcome;
}

QString FtpStore::RunFailureText(int mode, const QString& message) const {
    if (mode == StoreMode::kVerification) return QStringLiteral("验证失败！详细信息：") + message;
    if (service_.settings.IsBackup()) return Numbered(QStringLiteral("：上传图文失败！详细信息：") + message);
    return Numbered(QStringLiteral("：下载图文失败！详细信息：") + message);
}

void FtpStore::Finish() {
    service_.StopCheck(2);
    // Closed here as well, in case the service's FTP slot holds another driver.
    DisconnectNow();
    service_.Sink().ProgressPanel(ProgressOp::kEnd, 0);
}

bool FtpStore::StopRequested() const {
    return service_.state.abortFlag || service_.state.StopAsked();
}

// The stop check of the service asks for the connection to be dropped together with the
// abort flag; what the run meets here is that dropped connection.
void FtpStore::CheckStop() {
    if (!StopRequested()) return;
    client_.Disconnect();
    throw AbortedSocketError();
}

QString FtpStore::Numbered(const QString& text) const {
    return QStringLiteral("序号") + QString::number(itemNumber_) + text;
}

QString FtpStore::PartFolder() const {
    return QDir(service_.Values().programFolder).filePath(QStringLiteral("F_BlockList"));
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

bool FtpStore::MyidFTPWorkBegin(const FtpWorkEvent&) { return !StopRequested(); }

bool FtpStore::MyidFTPWork(const FtpWorkEvent& event) {
    // The transfer is cut short here, on its own thread; the client drops the connection.
    if (StopRequested()) return false;
    if (detailFlag_ != 1) {
        reporter_->ShowDetail(false);
        return true;
    }
    if (fileSize_ < 0 && event.total > 0) reporter_->SetTotal(event.total);
    reporter_->ShowDetail(true);
    FtpShowProgress(event.bytes);
    return true;
}

void FtpStore::FtpShowProgress(qint64 count) { reporter_->Progress(count); }
