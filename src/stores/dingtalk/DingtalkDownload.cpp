#include "stores/dingtalk/DingtalkDownload.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include "base/AppError.h"
#include "stores/FileReplace.h"
#include "logs/LocationCodes.h"
#include "stores/dingtalk/DingtalkJson.h"
#include "stores/dingtalk/DingtalkSession.h"

namespace {

// An answer that is not what was asked for: its text for the message.
class BadAnswer : public AppError {
public:
    explicit BadAnswer(const QByteArray& body) : AppError(QString::fromUtf8(body.left(4096))) {}
};

}  // namespace

DingtalkRestore::DingtalkRestore(DingtalkSession& session) : session_(session) {
    session_.OssClient().SetReceiveProgress([this](qint64, qint64 count) {
        if (session_.StopRequested()) return false;
        if (DingtalkProgress* progress = session_.Env().progress) progress->PartBytes(count);
        return true;
    });
}

DingtalkOutcome DingtalkRestore::ListFolder(const QStringList& wantedNames) {
    entries_.clear();
    try {
        listing_ = List(QSet<QString>(wantedNames.begin(), wantedNames.end()));
    } catch (const std::exception& e) {
        session_.RecordCaught(LocationCode::kDingtalkDownload, e);
        listing_ = Failed(session_.Redact(ErrorText(e)));
    }
    if (!listing_.IsSuccess() && session_.StopRequested()) listing_ = DingtalkOutcome::Stopped();
    return listing_;
}

DingtalkOutcome DingtalkRestore::List(const QSet<QString>& wanted) {
    const ServiceSettings& s = session_.Settings();
    if (s.D_spaceid.isEmpty() || s.D_folderid.isEmpty()) throw AppError(QStringLiteral("钉盘存放目录未知！"));
    HttpClient& client = session_.TClient();
    session_.UseToken(client);
    const QString path =
        QStringLiteral("/v1.0/storage/spaces/") + DingtalkSession::Encoded(s.D_spaceid) + QStringLiteral("/dentries");
    const QString query = QStringLiteral("parentId=") + DingtalkSession::Encoded(s.D_folderid) + QLatin1Char('&') +
                          session_.UnionQuery() + QStringLiteral("&maxResults=") + QString::number(kPageSize);
    QString nextToken;
    QStringList lastPage;
    int page = 0;
    for (; page < kMaxPages; ++page) {
        QString url = session_.ApiUrl(path, query);
        if (!nextToken.isEmpty()) url += QStringLiteral("&nextToken=") + DingtalkSession::Encoded(nextToken);
        QStringList pageIds;
        nextToken = ReadPage(client.Get(url).body, pageIds);
        if (!nextToken.isEmpty() && page > 0 && pageIds == lastPage) break;
        lastPage = std::move(pageIds);
        bool allSeen = true;
        for (const QString& name : wanted) allSeen = allSeen && entries_.contains(name);
        if (nextToken.isEmpty() || allSeen) return DingtalkOutcome::Ok();
    }
    throw AppError(QStringLiteral("钉盘目录列表没有结束：第%1页之后仍有下一页！").arg(page + 1));
}

QString DingtalkRestore::ReadPage(const QByteArray& body, QStringList& pageIds) {
    const std::optional<QJsonObject> answer = DingtalkJson::Object(body);
    if (!answer || !answer->value(u"dentries").isArray()) throw BadAnswer(body);
    for (const QJsonValue& value : answer->value(u"dentries").toArray()) {
        const QJsonObject dentry = value.toObject();
        pageIds.append(DingtalkJson::Text(dentry.value(u"id")));
        if (DingtalkJson::Text(dentry.value(u"type")) != QStringLiteral("FILE") ||
            DingtalkJson::Text(dentry.value(u"status")) != QStringLiteral("NORMAL"))
            continue;
        const QString name = DingtalkJson::Text(dentry.value(u"name"));
        const QString id = DingtalkJson::Text(dentry.value(u"id"));
        bool sized = false;
        const qint64 size = DingtalkJson::Text(dentry.value(u"size")).toLongLong(&sized);
        if (name.isEmpty() || id.isEmpty() || entries_.contains(name)) continue;
        entries_.insert(name, {id, sized ? size : -1});
    }
    return DingtalkJson::Text(answer->value(u"nextToken"));
}

DingtalkOutcome DingtalkRestore::DownloadEntry(const QString& name, const QString& targetPath) {
    if (!listing_.IsSuccess()) return listing_;
    const auto found = entries_.constFind(name);
    if (found == entries_.constEnd()) return DingtalkOutcome::NotOnStore();
    const QString tempPath = targetPath + QStringLiteral(".download");
    DingtalkOutcome outcome;
    try {
        outcome = Download(*found, targetPath);
    } catch (const std::exception& e) {
        session_.RecordCaught(LocationCode::kDingtalkDownload, e);
        outcome = Failed(session_.Redact(ErrorText(e)));
    }
    if (!outcome.IsSuccess()) QFile::remove(tempPath);
    if (!outcome.IsSuccess() && session_.StopRequested()) return DingtalkOutcome::Stopped();
    return outcome;
}

DingtalkOutcome DingtalkRestore::Download(const Listed& entry, const QString& targetPath) {
    const ServiceSettings& s = session_.Settings();
    HttpClient& api = session_.TClient();
    session_.UseToken(api);
    const QString path = QStringLiteral("/v1.0/storage/spaces/") + DingtalkSession::Encoded(s.D_spaceid) +
                         QStringLiteral("/dentries/") + DingtalkSession::Encoded(entry.id) +
                         QStringLiteral("/downloadInfos/query");
    const QByteArray json =
        DingtalkJson::Members()
            .Add(QStringLiteral("option"), DingtalkJson::Members().Add(QStringLiteral("preferIntranet"), false))
            .ToJson();
    const QByteArray body = api.PostJson(session_.ApiUrl(path, session_.UnionQuery()), json).body;
    const std::optional<QJsonObject> answer = DingtalkJson::Object(body);
    const QJsonObject info = answer ? answer->value(u"headerSignatureInfo").toObject() : QJsonObject();
    const QString url = DingtalkJson::Text(info.value(u"resourceUrls").toArray().at(0));
    if (url.isEmpty()) throw BadAnswer(body);
    HttpClient& oss = session_.OssClient();
    oss.ClearHeaders();
    const QJsonObject headers = info.value(u"headers").toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        const QString value = DingtalkJson::Text(it.value());
        if (it.key().compare(u"Authorization", Qt::CaseInsensitive) == 0) session_.RememberSignature(value);
        oss.AddHeader(it.key().toUtf8(), value.toUtf8());
    }
    if (DingtalkProgress* progress = session_.Env().progress) {
        progress->FileSize(entry.size);
        progress->StartPart(0, 1);
    }
    const QString tempPath = targetPath + QStringLiteral(".download");
    const HttpResponse response = oss.GetToFile(url, tempPath);
    if (!response.IsSuccess())
        return Failed(response.body.isEmpty() ? QStringLiteral("HTTP %1").arg(response.statusCode)
                                              : session_.Redact(QString::fromUtf8(response.body)));
    return Finish(tempPath, targetPath, entry.size);
}

DingtalkOutcome DingtalkRestore::Finish(const QString& tempPath, const QString& targetPath, qint64 size) {
    const qint64 received = QFileInfo(tempPath).size();
    if (size < 0 || received != size)
        return Failed(QStringLiteral("文件大小不符（应为%1字节，收到%2字节）！").arg(size).arg(received));
    ReplaceFile(tempPath, targetPath);
    if (DingtalkProgress* progress = session_.Env().progress) progress->FinishPart(received);
    return DingtalkOutcome::Ok();
}

DingtalkOutcome DingtalkRestore::Failed(const QString& reason) const {
    return DingtalkOutcome::Failed(QStringLiteral("：下载失败！详细信息：") + reason);
}
