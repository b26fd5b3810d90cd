#include "stores/ftp/FtpStore.h"

#include <QDir>
#include <QFileInfo>

#include "base/ProcessValues.h"
#include "config/SetupSettings.h"
#include "logs/LocationCodes.h"
#include "stores/FailureKind.h"
#include "stores/ProbeFile.h"
#include "stores/ProcessPartFolder.h"
#include "stores/ftp/FtpLogin.h"
#include "stores/ftp/FtpRemoteFolder.h"
#include "transfer/Clock.h"

FtpStore::FtpStore(int lane) : lane_(lane) {
    client_.SetWorkCallback([this](const FtpWorkEvent& event) { return OnWorkEvent(event); });
}

void FtpStore::RequestDisconnect() { client_.RequestDisconnect(); }

void FtpStore::Open() {
    detailFlag_ = 1;
    client_.SetBudget(CurrentRun().budget);
    resumed_ = false;
    turnedAway_ = false;
    if (keptLogin_ && *keptLogin_ == LoginKey() && client_.IsConnected()) {
        ResumeLogin();
        return;
    }
    LogIn();
}

bool FtpStore::RestoringRows() const { return !CurrentRun().backup && CurrentRun().mode == StoreMode::Transfer; }

QString FtpStore::WriteTestFile() {
    const StoreRun& run = CurrentRun();
    return ProbeFile::Write(StoreKind::Ftp, run.programFolder, run.backup, run.customerName);
}

EntryResult FtpStore::Upload(const StoreEntry& entry) {
    if (!StoreKeeps(QFileInfo(entry.localPath).size())) return EntryResult::Done();
    localPath_ = entry.localPath;
    const EntryResult result = FtpUploadFile();
    return LoggedInAgainAfter(result) ? FtpUploadFile() : result;
}

EntryResult FtpStore::Download(const StoreEntry& entry) {
    localPath_ = entry.localPath;
    EntryResult check = FtpFileCheck(localPath_, true);
    if (LoggedInAgainAfter(check)) check = FtpFileCheck(localPath_, true);
    // The picture is not here: only a folder that holds other files says it is missing.
    if (check.kind == OutcomeKind::NotOnStore && entry.index == 0 && RestoringRows() && !FtpFolderHoldsFiles(client_))
        throw ServiceRefusal(QStringLiteral("ftp服务器上的文件夹“%1”中没有任何文件！").arg(Settings().ftp.F_folder),
                             OutcomeKind::FolderAway);
    if (check.kind != OutcomeKind::Done) return check;
    return FtpDownloadFile();
}

QString FtpStore::RunFailureText(const std::exception& e) {
    const QString message = ErrorText(e);
    if (StoreRecordsFailure(e)) WriteErrorLog(LocationCode::kFtpStore, message);
    if (CurrentRun().mode == StoreMode::Probe) return QStringLiteral("验证失败！详细信息：") + message;
    if (CurrentRun().backup) return Numbered(QStringLiteral("：上传图文失败！详细信息：") + message);
    return Numbered(QStringLiteral("：下载图文失败！详细信息：") + message);
}

void FtpStore::Close() {
    if (KeepsLogin()) {
        lastUseMs_ = CurrentRun().clock.MonotonicMs();
        return;
    }
    EndSession();
}

// The stop check of the service asks for the connection to be dropped together with the
// abort flag; what the run meets here is that dropped connection.
void FtpStore::RaiseStop() {
    client_.Disconnect();
    throw AbortedSocketError();
}

// Returns only when no stop is asked for.
void FtpStore::CheckStop() {
    if (StopAsked()) RaiseStop();
}

QString FtpStore::PartFolder() const {
    const QString name = QStringLiteral("F_BlockList") + CurrentRun().partFolderSuffix;
    return ProcessPartFolder(CurrentRun().programFolder, lane_ == 0 ? name : name + QString::number(lane_));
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

// Refuses a transfer before its first byte when a stop is already pending.
bool FtpStore::MyidFTPWorkBegin(const FtpWorkEvent&) { return !StopAsked(); }

bool FtpStore::MyidFTPWork(const FtpWorkEvent& event) {
    // The transfer is cut short here, on its own thread; the client drops the connection.
    if (StopAsked()) return false;
    // Without a reporter the transfer simply goes on unseen.
    if (!HasReporter()) return true;
    // During a listing the byte counts are not those of the entry's file, so they are kept off the
    // display.
    if (detailFlag_ != 1) {
        Reporter().ShowDetail(false);
        return true;
    }
    // LookUp leaves -1 for a file found only in the listing; the transfer's own total then stands
    // in, when it has one.
    if (fileSize_ < 0 && event.total > 0) Reporter().SetTotal(event.total);
    Reporter().ShowDetail(true);
    FtpShowProgress(event.bytes);
    return true;
}

void FtpStore::FtpShowProgress(qint64 count) { Reporter().Progress(count); }
