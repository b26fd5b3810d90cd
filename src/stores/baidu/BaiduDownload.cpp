#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include "base/AppError.h"
#include "stores/FileReplace.h"
#include "config/SetupSettings.h"
#include "logs/LocationCodes.h"
#include "net/AnswerQuote.h"
#include "stores/baidu/BaiduJson.h"
#include "stores/baidu/BaiduStore.h"

namespace {

// An error answer is short; a longer body is never one.
constexpr qint64 kErrorAnswerMax = 64 * 1024;

QByteArray ReadHead(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(kErrorAnswerMax);
}

bool IsMissingAnswer(const QByteArray& body) {
    const std::optional<QJsonObject> answer = BaiduJson::Object(body);
    return answer && BaiduJson::Text(answer->value(u"error_code")) == QStringLiteral("31066") &&
           BaiduJson::Text(answer->value(u"error_msg")) == QStringLiteral("file does not exist");
}

// The service answers some errors with status 200; such a body must not become the picture.
bool IsErrorAnswer(const QByteArray& head, qint64 size) {
    if (size > kErrorAnswerMax) return false;
    const std::optional<QJsonObject> answer = BaiduJson::Object(head);
    if (!answer) return false;
    return answer->contains(u"error_code") ||
           (answer->contains(u"errno") && BaiduJson::Text(answer->value(u"errno")) != QStringLiteral("0"));
}

}  // namespace

void BaiduStore::BaiduGetDownloadLinks() {
    const QString url = Api(QStringLiteral("filemetas"), QStringLiteral("/rest/2.0/xpan/multimedia")) +
                        QStringLiteral("&fsids=") +
                        BaiduTexts::QueryValue(QLatin1Char('[') + CurrentRun().rowRemoteId + QLatin1Char(']')) +
                        QStringLiteral("&dlink=1");
    const QString body = BaiduHttpGet(url);
    const std::optional<QJsonObject> answer = BaiduJson::Object(body.toUtf8());
    if (answer) NoteTokenRefusal(*answer);
    if (!answer || !answer->value(u"list").isArray()) return;
    for (const QJsonValue& element : answer->value(u"list").toArray()) {
        if (!element.isObject()) continue;
        const QJsonObject file = element.toObject();
        if (!file.value(u"dlink").isString()) {
            WriteErrorLog(LocationCode::kBaiduDownload, QStringLiteral("文件信息中没有dlink：") + AnswerQuote::Cut(body));
            return;
        }
        bool sized = false;
        const qint64 size = BaiduJson::Text(file.value(u"size")).toLongLong(&sized);
        links_.append({BaiduJson::Text(file.value(u"filename")), file.value(u"dlink").toString(), sized ? size : -1});
    }
}

EntryResult BaiduStore::BaiduDownloadFile(const QString& link, qint64 listedSize) {
    uploading_ = false;
    downloadSize_ = 0;
    listedSize_ = listedSize;
    Reporter().RestartBytes(0);
    Reporter().StartPart(0, 1);
    // The download lands beside its final name and replaces it only when complete, so an
    // interrupted one leaves an older file as it was.
    const QString tempPath = localPath_ + QStringLiteral(".download");
    try {
        // No more than the listed size is taken: an answer that goes on is not the file.
        const HttpResponse response = transferClient_->GetToFile(DownloadUrl(link), tempPath, listedSize);
        return FinishDownload(response, tempPath);
    } catch (const std::exception& e) {
        QFile::remove(tempPath);
        const QString message = ErrorText(e);
        WriteErrorLog(LocationCode::kBaiduDownload, message);
        return NumberedFailure(e, QStringLiteral("：下载失败！详细信息：") + message);
    }
}

QString BaiduStore::DownloadUrl(const QString& link) {
    // Both kinds of download end on the netdisk's CDN, which answers only the netdisk's own
    // client name; a download by path on a client that never fetched a link would fail.
    transferClient_->ClearHeaders();
    transferClient_->AddHeader("User-Agent", setup_.baiduDownloadUserAgent.toUtf8());
    if (!link.isEmpty()) return link + TokenQuery();
    return Api(QStringLiteral("download"), QStringLiteral("/rest/2.0/xpan/file")) + QStringLiteral("&path=") +
           BaiduTexts::UrlPathEncode(remotePath_);
}

EntryResult BaiduStore::FinishDownload(const HttpResponse& response, const QString& tempPath) {
    const qint64 announced = response.ContentLength() >= 0 ? response.ContentLength() : downloadSize_;
    // An error answer is short: the head holds all of it.
    const QByteArray body = response.IsSuccess() ? ReadHead(tempPath) : response.body;
    if (response.IsSuccess()) {
        const qint64 size = QFileInfo(tempPath).size();
        // An empty answer is an empty file only when the netdisk said the file is empty.
        const bool empty = size == 0 && (listedSize_ == 0 || response.ContentLength() == 0);
        const bool listed = listedSize_ < 0 || size == listedSize_;
        if ((size >= 1 || empty) && size == announced && listed && !localPath_.isEmpty() &&
            !IsErrorAnswer(body, size)) {
            PutFileInPlace(tempPath, localPath_);
            Reporter().FinishPart(size);
            return EntryResult::Done();
        }
    }
    QFile::remove(tempPath);
    if (const std::optional<QJsonObject> answer = BaiduJson::Object(body)) NoteTokenRefusal(*answer);
    // A variant the netdisk never had: counted as absent, as the other stores do.
    if (IsMissingAnswer(body)) return EntryResult::NotOnStore();
    return NumberedFailure(OutcomeKind::Refused, QStringLiteral("：下载失败！"));
}
