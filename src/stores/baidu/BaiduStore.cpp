#include "stores/baidu/BaiduStore.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "base/AppError.h"
#include "base/ProcessValues.h"
#include "config/SetupSettings.h"
#include "logs/LocationCodes.h"
#include "net/HttpClients.h"
#include "net/HttpError.h"
#include "transfer/Clock.h"
#include "transfer/FileNames.h"
#include "transfer/UiSink.h"
#include "stores/ProcessPartFolder.h"
#include "stores/baidu/BaiduJson.h"
#include "stores/baidu/BaiduTestFile.h"

namespace BaiduTexts {

QString RemoteFolder(const QString& folder) {
    QString path = QStringLiteral("/apps/澄枫映册助手/");
    if (!folder.isEmpty()) path += folder + QLatin1Char('/');
    return path;
}

QString UrlPathEncode(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text, "/")); }

QString QueryValue(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

}  // namespace BaiduTexts

BaiduStore::BaiduStore(const SetupSettings& setup)
    : setup_(setup), apiClient_(MakeBaiduNetdiskT(setup)), transferClient_(MakeBaiduNetdisk(setup)) {
    // NHP_BaiduNetdisk_TSendData / ReceiveData: the stop check only.
    const HttpProgress stopOnly = [this](qint64, qint64) { return !StopAsked(); };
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

void BaiduStore::BeginRun() {
    itemNumber_ = 1;
    tokenRefused_ = false;
    tokenRenewed_ = false;
    CurrentRun().result.newRemoteId = QString();
    links_.clear();
    apiClient_->ClearAbortRequest();
    transferClient_->ClearAbortRequest();
}

QString BaiduStore::WriteTestFile() {
    const StoreRun& run = CurrentRun();
    localPath_ = BaiduTestFile::Write(run.programFolder, run.backup, run.customerName);
    return localPath_;
}

void BaiduStore::BeginEntry() {
    Reporter().StartFile(0);
    remotePath_ = BaiduTexts::RemoteFolder(Settings().B_N_folder);
}

EntryResult BaiduStore::Authorize() {
    const QString message = BaiduCheckToken();
    // Every message of the token check is about the code or the token.
    if (!message.isEmpty()) return EntryResult::Failure(OutcomeKind::Authorization, message);
    return EntryResult::Done();
}

EntryResult BaiduStore::Upload(const StoreEntry& entry) {
    // The netdisk takes no empty file (its precreate answers errno 2): an empty variant has
    // nothing to keep there, and is not made a failure of the row.
    if (QFileInfo(entry.localPath).size() == 0) return EntryResult::Done();
    remotePath_ += entry.remoteName;
    localPath_ = entry.localPath;
    return WithTokenRenewal([this] { return BaiduUploadFile(); });
}

void BaiduStore::NoteTokenRefusal(const QJsonObject& answer) {
    const QString errorNumber = BaiduJson::Text(answer.value(u"errno"));
    const QString errorCode = BaiduJson::Text(answer.value(u"error_code"));
    if (errorNumber == QStringLiteral("-6") || errorNumber == QStringLiteral("111") ||
        errorCode == QStringLiteral("110") || errorCode == QStringLiteral("111"))
        tokenRefused_ = true;
}

// The new tokens are written to config.ini by BaiduGetToken before the retry, since the
// refresh token it used is good for one renewal only. A token still refused after that is
// an authorization failure, not a judgement on the file.
template <typename Attempt>
EntryResult BaiduStore::WithTokenRenewal(Attempt attempt) {
    tokenRefused_ = false;
    EntryResult outcome = attempt();
    if (!tokenRefused_ || !outcome.Failed() || StopAsked()) return outcome;
    if (!tokenRenewed_) {
        tokenRenewed_ = true;
        const QString renewal = BaiduGetToken(1);
        if (!renewal.isEmpty()) return EntryResult::Failure(OutcomeKind::Authorization, outcome.text + renewal);
        tokenRefused_ = false;
        outcome = attempt();
    }
    if (tokenRefused_ && outcome.kind == OutcomeKind::Refused) outcome.kind = OutcomeKind::Authorization;
    return outcome;
}

EntryResult BaiduStore::Download(const StoreEntry& entry) {
    StoreRun& run = CurrentRun();
    localPath_ = entry.localPath;
    if (run.mode == StoreMode::kVerification) {
        // The test file that just went up is fetched back by its new id.
        remotePath_ = BaiduTexts::RemoteFolder(Settings().B_N_folder) + entry.remoteName;
        run.rowRemoteId = run.result.newRemoteId.value_or(QString());
        const EntryResult fetched = DownloadEntry(entry.index, entry.remoteName);
        // The test file that just went up has to come back: its absence fails the check.
        if (fetched.kind == OutcomeKind::NotOnStore)
            return EntryResult::Failure(OutcomeKind::Refused, QStringLiteral("文件不存在！"));
        return fetched;
    }
    remotePath_ += entry.remoteName;
    return WithTokenRenewal([this, &entry] {
        // Links fetched with a refused token are fetched again with the renewed one.
        if (tokenRenewed_ && links_.isEmpty()) BaiduGetDownloadLinks();
        return DownloadEntry(entry.index, entry.remoteName);
    });
}

// Entries and links are paired by the file name the metadata answer gives each link; only
// an answer without names is paired by position (one id per entry, in list order).
EntryResult BaiduStore::DownloadEntry(int index, const QString& entry) {
    const StoreRun& run = CurrentRun();
    if (run.rowRemoteId.isEmpty()) return BaiduDownloadFile({});
    if (run.mode == StoreMode::kVerification) BaiduGetDownloadLinks();
    const QString name = FileNames::NamePart(entry);
    bool named = false;
    for (const BaiduLink& link : std::as_const(links_)) {
        if (link.fileName.isEmpty()) continue;
        named = true;
        if (link.fileName == name) return BaiduDownloadFile(link.link, link.size);
    }
    if (!named && index < links_.size()) return BaiduDownloadFile(links_.at(index).link, links_.at(index).size);
    return BaiduDownloadFile({});
}

QString BaiduStore::RunFailureText(const std::exception& e) {
    if (StopAsked() && dynamic_cast<const StopSignal*>(&e)) return Numbered(QStringLiteral("：终止传输！"));
    const QString message = ErrorText(e);
    WriteErrorLog(LocationCode::kBaiduStore, message);
    if (CurrentRun().backup) return Numbered(QStringLiteral("：上传图文失败！详细信息：") + message);
    return Numbered(QStringLiteral("：下载图文失败！详细信息：") + message);
}

QString BaiduStore::PartFolder() const {
    return ProcessPartFolder(CurrentRun().programFolder, QStringLiteral("B_N_BlockList"));
}

QString BaiduStore::Api(const QString& method, const QString& path) const {
    return QStringLiteral("https://") + setup_.baiduApiHost + path + QStringLiteral("?method=") + method +
           TokenQuery();
}

QString BaiduStore::TokenQuery() const {
    return QStringLiteral("&access_token=") + BaiduTexts::QueryValue(Settings().B_N_access_token);
}

bool BaiduStore::OnProgress(bool sending, qint64 contentLength, qint64 count) {
    if (StopAsked()) return false;
    // Only the direction that carries the file moves the panel: the short JSON answer of a
    // part upload (or the request of a download) would show a wrong count.
    if (!HasReporter() || sending != uploading_) return true;
    BaiduShowProgress(contentLength, count);
    return true;
}

void BaiduStore::BaiduShowProgress(qint64 contentLength, qint64 count) {
    if (!uploading_ && contentLength > 0) {
        downloadSize_ = contentLength;
        Reporter().SetTotal(downloadSize_);
    }
    Reporter().ShowDetail(true);
    Reporter().Progress(count);
}

void BaiduStore::RaiseStop() { throw StopSignal(); }
