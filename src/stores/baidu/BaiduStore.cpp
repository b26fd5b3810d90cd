#include "stores/baidu/BaiduStore.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "app/AppError.h"
#include "app/ProcessValues.h"
#include "config/SetupSettings.h"
#include "logs/LocationCodes.h"
#include "net/HttpClients.h"
#include "net/HttpError.h"
#include "service/Clock.h"
#include "service/FileNames.h"
#include "service/StatusTexts.h"
#include "service/StoreConfig.h"
#include "service/TransferService.h"
#include "stores/baidu/BaiduTestFile.h"

namespace {

}  // namespace

namespace BaiduTexts {

QString RemoteFolder(const QString& folder) {
    QString path = QStringLiteral("/apps/澄枫映册助手/");
    if (!folder.isEmpty()) path += folder + QLatin1Char('/');
    return path;
}

QString UrlPathEncode(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text, "/")); }

QString QueryValue(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

}  // namespace BaiduTexts

BaiduStore::BaiduStore(TransferService& service)
    : service_(service),
      apiClient_(MakeBaiduNetdiskT(service.Setup())),
      transferClient_(MakeBaiduNetdisk(service.Setup())) {
    // NHP_BaiduNetdisk_TSendData / ReceiveData: the stop check only.
    const HttpProgress stopOnly = [this](qint64, qint64) { return !service_.StopCheck(1); };
    apiClient_->SetSendProgress(stopOnly);
    apiClient_->SetReceiveProgress(stopOnly);
    // NHP_BaiduNetdiskSendData / ReceiveData: the stop check and the progress panel.
    transferClient_->SetSendProgress([this](qint64 length, qint64 count) { return OnProgress(true, length, count); });
    transferClient_->SetReceiveProgress(
        [this](qint64 length, qint64 count) { return OnProgress(false, length, count); });
}

BaiduStore::~BaiduStore() = default;

void BaiduStore::RequestDisconnect() {
    apiClient_->RequestAbort();
    transferClient_->RequestAbort();
}

QString BaiduStore::RunBaiduStore(int mode) {
    itemNumber_ = 1;
    service_.state.newRemoteId.clear();
    links_.clear();
    apiClient_->ClearAbortRequest();
    transferClient_->ClearAbortRequest();
    QString result = BaiduCheckToken();
    if (!result.isEmpty()) return result;
    reporter_.emplace(service_.Sink(), service_.Time());
    try {
        if (mode == StoreMode::kVerification) PrepareTestFile();
        const QStringList files = service_.state.fileList;
        service_.Sink().ProgressPanel(ProgressOp::kBegin, int(files.size()));
        const qint64 runStartMs = service_.Time().MonotonicMs();
        if (!service_.settings.IsBackup() && mode == StoreMode::kTransfer) BaiduGetDownloadLinks();
        for (int i = 0; i < files.size(); ++i) result += TransferEntry(i, files.at(i), mode);
        service_.state.elapsedTexts[StoreConfig::Index(StoreKind::Baidu)] =
            StatusTexts::ElapsedText(service_.Time().MonotonicMs() - runStartMs);
    } catch (const std::exception& e) {
        result = RunFailureText(ErrorText(e));
    }
    service_.Sink().ProgressPanel(ProgressOp::kEnd, 0);
    reporter_.reset();
    return result;
}

void BaiduStore::PrepareTestFile() {
    const ProcessValues& values = service_.Values();
    localPath_ = BaiduTestFile::Write(values.programFolder, service_.settings.IsBackup(), values.customerName);
    service_.state.fileList.clear();
    if (QFileInfo::exists(localPath_)) service_.state.fileList.append(localPath_);
}

QString BaiduStore::TransferEntry(int index, const QString& entry, int mode) {
    if (Stopped()) ThrowStop();
    reporter_->StartFile(0);
    service_.Sink().ProgressPanel(ProgressOp::kStep, 0);
    itemNumber_ = index + 1;
    remotePath_ = BaiduTexts::RemoteFolder(service_.settings.B_N_folder);
    return service_.settings.IsBackup() ? BackupEntry(entry, mode) : RestoreEntry(index, entry, mode);
}

QString BaiduStore::BackupEntry(const QString& entry, int mode) {
    if (mode == StoreMode::kTransfer) {
        remotePath_ += entry;
        localPath_ = service_.settings.Bak_path + entry;
    } else {
        remotePath_ += FileNames::NamePart(entry);
        localPath_ = entry;
    }
    if (QFileInfo(localPath_).isFile()) return BaiduUploadFile();
    return Numbered(QStringLiteral("：上传图文失败！原始图文不存在！"));
}

QString BaiduStore::RestoreEntry(int index, const QString& entry, int mode) {
    if (mode == StoreMode::kTransfer) {
        remotePath_ += entry;
        localPath_ = service_.settings.Restore_path + entry;
        QString outcome = DownloadEntry(index, entry, mode);
        // A variant the netdisk never had: counted as absent, as the other stores do.
        if (outcome == kBaiduMissingText) {
            ++service_.state.missingCount;
            outcome.clear();
        }
        return outcome;
    }
    remotePath_ += FileNames::NamePart(entry);
    localPath_ = entry;
    const QString uploaded = BaiduUploadFile();
    localPath_ = service_.settings.Restore_path + FileNames::NamePart(entry);
    service_.state.rowRemoteId = service_.state.newRemoteId;
    return uploaded + DownloadEntry(index, entry, mode);
}

// Entries and links are paired by the file name the metadata answer gives each link; only
// an answer without names is paired by position (one id per entry, in list order).
QString BaiduStore::DownloadEntry(int index, const QString& entry, int mode) {
    if (service_.state.rowRemoteId.isEmpty()) return BaiduDownloadFile({});
    if (mode == StoreMode::kVerification) BaiduGetDownloadLinks();
    const QString name = FileNames::NamePart(entry);
    bool named = false;
    for (const BaiduLink& link : std::as_const(links_)) {
        if (link.fileName.isEmpty()) continue;
        named = true;
        if (link.fileName == name) return BaiduDownloadFile(link.link);
    }
    if (!named && index < links_.size()) return BaiduDownloadFile(links_.at(index).link);
    return BaiduDownloadFile({});
}

QString BaiduStore::RunFailureText(const QString& message) const {
    if (Stopped() && message == kStopMarker) return Numbered(QStringLiteral("：终止传输！"));
    service_.WriteErrorLog(LocationCode::kBaiduStore, message);
    if (service_.settings.IsBackup()) return Numbered(QStringLiteral("：上传图文失败！详细信息：") + message);
    return Numbered(QStringLiteral("：下载图文失败！详细信息：") + message);
}

QString BaiduStore::PartFolder() const {
    return QDir(service_.Values().programFolder).filePath(QStringLiteral("B_N_BlockList"));
}

QString BaiduStore::Api(const QString& method, const QString& path) const {
    return QStringLiteral("https://") + service_.Setup().baiduApiHost + path + QStringLiteral("?method=") + method +
           TokenQuery();
}

QString BaiduStore::TokenQuery() const {
    return QStringLiteral("&access_token=") + BaiduTexts::QueryValue(service_.settings.B_N_access_token);
}

bool BaiduStore::OnProgress(bool sending, qint64 contentLength, qint64 count) {
    if (service_.StopCheck(1)) return false;
    // Only the direction that carries the file moves the panel: the short JSON answer of a
    // part upload (or the request of a download) would show a wrong count.
    if (!reporter_ || sending != uploading_) return true;
    BaiduShowProgress(contentLength, count);
    return true;
}

void BaiduStore::BaiduShowProgress(qint64 contentLength, qint64 count) {
    if (!uploading_ && contentLength > 0) {
        downloadSize_ = contentLength;
        reporter_->SetTotal(downloadSize_);
    }
    reporter_->ShowDetail(true);
    reporter_->Progress(count);
}

void BaiduStore::ThrowStop() const { throw AppError(kStopMarker); }

bool BaiduStore::Stopped() const { return service_.state.abortFlag; }

QString BaiduStore::Numbered(const QString& text) const {
    return QStringLiteral("序号") + QString::number(itemNumber_) + text;
}
