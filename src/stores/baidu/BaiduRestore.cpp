#include "stores/baidu/BaiduRestore.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include "base/AppError.h"
#include "config/SetupSettings.h"
#include "logs/LocationCodes.h"
#include "net/AnswerQuote.h"
#include "stores/FailureKind.h"
#include "stores/LocalDownloadName.h"
#include "stores/RestoredFilePlacement.h"
#include "stores/baidu/BaiduJson.h"
#include "stores/baidu/BaiduSession.h"
#include "stores/baidu/BaiduTexts.h"
#include "transfer/FileNames.h"
#include "transfer/ProgressReporter.h"

namespace {

QByteArray ReadHead(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(BaiduJson::kErrorAnswerMax);
}

bool IsMissingAnswer(const QByteArray& body) {
    const std::optional<QJsonObject> answer = BaiduJson::Object(body);
    return answer && BaiduJson::Text(answer->value(u"error_code")) == QStringLiteral("31066") &&
           BaiduJson::Text(answer->value(u"error_msg")) == QStringLiteral("file does not exist");
}

// The service answers some errors with status 200; such a body must not become the picture.
bool IsErrorAnswer(const QByteArray& head, qint64 size) {
    if (size > BaiduJson::kErrorAnswerMax) return false;
    const std::optional<QJsonObject> answer = BaiduJson::Object(head);
    return answer && BaiduJson::IsErrorAnswer(*answer);
}

}  // namespace

QList<BaiduLink> BaiduRestore::FetchLinks(const QString& rowRemoteId) {
    const QString url = session_.Api(QStringLiteral("filemetas"), QStringLiteral("/rest/2.0/xpan/multimedia")) +
                        QStringLiteral("&fsids=") +
                        BaiduTexts::QueryValue(QLatin1Char('[') + rowRemoteId + QLatin1Char(']')) +
                        QStringLiteral("&dlink=1");
    const QString body = session_.HttpGet(url);
    const std::optional<QJsonObject> answer = BaiduJson::Object(body.toUtf8());
    if (answer) session_.NoteTokenRefusal(*answer);
    QList<BaiduLink> links;
    if (!answer || !answer->value(u"list").isArray()) return links;
    for (const QJsonValue& element : answer->value(u"list").toArray()) {
        if (!element.isObject()) continue;
        const QJsonObject file = element.toObject();
        if (!file.value(u"dlink").isString()) {
            session_.RecordError(LocationCode::kBaiduDownload,
                                 QStringLiteral("文件信息中没有dlink：") + AnswerQuote::Cut(body));
            return links;
        }
        bool sized = false;
        const qint64 size = BaiduJson::Text(file.value(u"size")).toLongLong(&sized);
        links.append({BaiduJson::Text(file.value(u"filename")), file.value(u"dlink").toString(), sized ? size : -1});
    }
    return links;
}

// Entries and links are paired by the file name the metadata answer gives each link; only
// an answer without names is paired by position (one id per entry, in list order).
EntryResult BaiduRestore::DownloadEntry(const QList<BaiduLink>& links, bool byPath, const BaiduFetch& fetch,
                                        ProgressReporter& reporter) {
    if (byPath) return Download({}, -1, fetch, reporter);
    const QString name = FileNames::NamePart(fetch.entryName);
    bool named = false;
    for (const BaiduLink& link : links) {
        if (link.fileName.isEmpty()) continue;
        named = true;
        if (link.fileName == name) return Download(link.link, link.size, fetch, reporter);
    }
    if (!named && fetch.index < links.size())
        return Download(links.at(fetch.index).link, links.at(fetch.index).size, fetch, reporter);
    return Download({}, -1, fetch, reporter);
}

EntryResult BaiduRestore::Download(const QString& link, qint64 listedSize, const BaiduFetch& fetch,
                                   ProgressReporter& reporter) {
    reporter.RestartBytes(0);
    reporter.StartPart(0, 1);
    // The size the answer announces, for an answer whose headers the response lacks.
    qint64 announced = 0;
    // Only the bytes coming in move the panel: the request would show a wrong count.
    session_.FollowTransfer(false, [&reporter, &announced](qint64 length, qint64 count) {
        if (length > 0) {
            announced = length;
            reporter.SetTotal(length);
        }
        reporter.ShowDetail(true);
        reporter.Progress(count);
    });
    // The download lands beside its final name and replaces it only when complete, so an
    // interrupted one leaves an older file as it was.
    const QString tempPath = LocalDownloadPath(fetch.localPath);
    EntryResult result;
    try {
        // No more than the listed size is taken: an answer that goes on is not the file.
        const HttpResponse response =
            session_.TransferClient().GetToFile(DownloadUrl(link, fetch.remotePath), tempPath, listedSize);
        result = Finish(response, tempPath, announced, listedSize, fetch, reporter);
    } catch (const std::exception& e) {
        QFile::remove(tempPath);
        const QString message = ErrorText(e);
        if (StoreRecordsFailure(e)) session_.RecordError(LocationCode::kBaiduDownload, message);
        result = FailureOf(e, QStringLiteral("：下载失败！详细信息：") + message);
    }
    session_.FollowTransfer(false, {});  // the reporter is not the client's beyond this file
    return result;
}

QString BaiduRestore::DownloadUrl(const QString& link, const QString& remotePath) {
    // Both kinds of download end on the netdisk's CDN, which answers only the netdisk's own
    // client name; a download by path on a client that never fetched a link would fail.
    HttpClient& client = session_.TransferClient();
    client.ClearHeaders();
    client.AddHeader("User-Agent", session_.Setup().baiduDownloadUserAgent.toUtf8());
    if (!link.isEmpty()) return link + session_.TokenQuery();
    return session_.Api(QStringLiteral("download"), QStringLiteral("/rest/2.0/xpan/file")) + QStringLiteral("&path=") +
           BaiduTexts::UrlPathEncode(remotePath);
}

EntryResult BaiduRestore::Finish(const HttpResponse& response, const QString& tempPath, qint64 announcedSize,
                                 qint64 listedSize, const BaiduFetch& fetch, ProgressReporter& reporter) {
    const qint64 announced = response.ContentLength() >= 0 ? response.ContentLength() : announcedSize;
    // An error answer is short: the head holds all of it.
    const QByteArray body = response.IsSuccess() ? ReadHead(tempPath) : response.body;
    if (response.IsSuccess()) {
        const qint64 size = QFileInfo(tempPath).size();
        // An empty answer is an empty file only when the netdisk said the file is empty.
        const bool empty = size == 0 && (listedSize == 0 || response.ContentLength() == 0);
        const bool listed = listedSize < 0 || size == listedSize;
        if ((size >= 1 || empty) && size == announced && listed && !fetch.localPath.isEmpty() &&
            !IsErrorAnswer(body, size)) {
            const RestoredPlace place = PlaceRestoredFile(tempPath, fetch.localPath, fetch.replaceLocal);
            reporter.FinishPart(size);
            return EntryResult::Done(place.Note());
        }
    }
    QFile::remove(tempPath);
    if (const std::optional<QJsonObject> answer = BaiduJson::Object(body)) session_.NoteTokenRefusal(*answer);
    // A variant the netdisk never had: counted as absent, as the other stores do.
    if (IsMissingAnswer(body)) return EntryResult::NotOnStore();
    return EntryResult::Failure(OutcomeKind::Refused, QStringLiteral("：下载失败！"));
}
