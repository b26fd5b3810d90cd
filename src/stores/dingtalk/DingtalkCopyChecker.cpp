#include "stores/dingtalk/DingtalkCopyChecker.h"

#include <QFile>
#include <QJsonArray>

#include "net/HttpError.h"
#include "stores/dingtalk/DingtalkJson.h"
#include "stores/dingtalk/DingtalkPreparation.h"
#include "stores/dingtalk/DingtalkSession.h"
#include "stores/dingtalk/DingtalkStore.h"
#include "transfer/FileDigest.h"

namespace {

// A dentry, folder or space the drive no longer has.
bool IsGone(const HttpResponse& response) {
    const std::optional<QJsonObject> answer = DingtalkJson::Object(response.body);
    const QString code = answer ? DingtalkJson::Text(answer->value(u"code")) : QString();
    return response.statusCode == 404 && (code == u"dentryNotExist" || code == u"spaceNotExist");
}

QString AnswerText(const HttpResponse& response) {
    return QStringLiteral("HTTP %1 %2").arg(response.statusCode).arg(QString::fromUtf8(response.body.left(1024)));
}

}  // namespace

DingtalkCopyChecker::DingtalkCopyChecker(CheckerContext context) : context_(std::move(context)) {
    DingtalkEnv env{context_.settings,
                    context_.setup,
                    context_.programFolder,
                    [](QStringView) {},  // what is learned here stays in this run
                    context_.errorRecord,
                    context_.stopAsked,
                    {},
                    nullptr};
    session_ = std::make_unique<DingtalkSession>(std::move(env));
}

DingtalkCopyChecker::~DingtalkCopyChecker() = default;

void DingtalkCopyChecker::RequestStop() { session_->RequestAbort(); }

void DingtalkCopyChecker::Open() {
    if (!downloads_.isValid()) throw AppError(QStringLiteral("无法创建临时文件夹：") + downloads_.errorString());
    PrepareLogin();
    ReadListing();
}

void DingtalkCopyChecker::PrepareLogin() {
    DingtalkSettings& s = session_->Settings().dingtalk;
    if (s.D_clientid.isEmpty() || s.D_clientsecret.isEmpty())
        throw AppError(QStringLiteral("Client ID或Client Secret为空！"));
    DingtalkPreparation preparation(*session_, false);  // a verification makes nothing
    CountRequest();
    const DingtalkOutcome token = preparation.DingtalkGetToken();
    if (!token.IsSuccess()) throw AppError(token.detail);
    if (s.D_useruid.isEmpty() && !s.D_userid.isEmpty()) {
        CountRequest();
        preparation.DingtalkGetUnionId();
    }
    if (s.D_useruid.isEmpty()) throw AppError(QStringLiteral("不知道钉钉用户的unionId，请先启动服务备份一次！"));
    if (s.D_spaceid.isEmpty() || s.D_folderid.isEmpty())
        throw AppError(QStringLiteral("还不知道钉盘的空间和存放目录，请先启动服务备份一次！"));
}

void DingtalkCopyChecker::ReadListing() {
    listing_.clear();
    listedAt_.start();
    const DingtalkSettings& s = session_->Settings().dingtalk;
    HttpClient& client = session_->TClient();
    session_->UseToken(client);
    const QString path =
        QStringLiteral("/v1.0/storage/spaces/") + DingtalkSession::Encoded(s.D_spaceid) + QStringLiteral("/dentries");
    const QString query = QStringLiteral("parentId=") + DingtalkSession::Encoded(s.D_folderid) + QLatin1Char('&') +
                          session_->UnionQuery() + QStringLiteral("&maxResults=") + QString::number(kPageSize);
    QString nextToken;
    for (int page = 0; page < kMaxPages; ++page) {
        if (context_.stopAsked()) throw VerifyStopped();
        QString url = session_->ApiUrl(path, query);
        if (!nextToken.isEmpty()) url += QStringLiteral("&nextToken=") + DingtalkSession::Encoded(nextToken);
        CountRequest();
        const HttpResponse response = client.Get(url);
        if (IsGone(response)) return;
        if (!response.IsSuccess())
            throw AppError(session_->Redact(QStringLiteral("钉盘目录读取失败：") + AnswerText(response)));
        const QString next = ReadPage(response.body);
        if (next.isEmpty()) return;
        if (next == nextToken) break;
        nextToken = next;
    }
    throw AppError(QStringLiteral("钉盘目录列表没有结束！"));
}

QString DingtalkCopyChecker::ReadPage(const QByteArray& body) {
    const std::optional<QJsonObject> answer = DingtalkJson::Object(body);
    if (!answer || !answer->value(u"dentries").isArray())
        throw AppError(QStringLiteral("钉盘目录读取失败：") + QString::fromUtf8(body.left(1024)));
    for (const QJsonValue& value : answer->value(u"dentries").toArray()) {
        const QJsonObject dentry = value.toObject();
        if (DingtalkJson::Text(dentry.value(u"type")) != u"FILE" ||
            DingtalkJson::Text(dentry.value(u"status")) != u"NORMAL")
            continue;
        const QString name = DingtalkJson::Text(dentry.value(u"name"));
        const QString id = DingtalkJson::Text(dentry.value(u"id"));
        if (name.isEmpty() || id.isEmpty() || listing_.contains(name)) continue;
        bool sized = false;
        const qint64 size = DingtalkJson::Text(dentry.value(u"size")).toLongLong(&sized);
        listing_.insert(name, {id, sized ? size : -1});
    }
    return DingtalkJson::Text(answer->value(u"nextToken"));
}

RemoteFile DingtalkCopyChecker::Find(const VerifyRow&, const LocalFile& local) {
    auto found = listing_.constFind(local.name);
    if (found == listing_.constEnd() && local.exists && listedAt_.elapsed() > kRelistAfterMs) {
        ReadListing();
        found = listing_.constFind(local.name);
    }
    if (found == listing_.constEnd()) return {};
    return {true, found->size, found->id};
}

bool DingtalkCopyChecker::Keeps(const LocalFile& local) const { return DingtalkStore::StoreKeeps(local.size); }

ContentAnswer DingtalkCopyChecker::Compare(const LocalFile& local, const RemoteFile& remote) {
    const QString path = downloads_.filePath(QStringLiteral("copy"));
    ContentAnswer failure;
    const QString fetched = FetchToFile(remote.ref, path, failure);
    if (fetched.isEmpty()) return failure;
    const std::optional<QByteArray> md5 = Md5OfLocalFile(path, context_.stopAsked);
    const qint64 received = QFile(path).size();
    QFile::remove(path);
    if (!md5) return {ContentAnswer::Kind::Failed, QStringLiteral("无法读取下载的文件")};
    return CompareWithLocal(local, received, *md5, context_.stopAsked);
}

// Download information, then the signed GET with exactly the headers it gave; the path of
// the file on success, else empty with the answer in failure.
QString DingtalkCopyChecker::FetchToFile(const QString& dentryId, const QString& path, ContentAnswer& failure) {
    using Kind = ContentAnswer::Kind;
    const DingtalkSettings& s = session_->Settings().dingtalk;
    HttpClient& api = session_->TClient();
    session_->UseToken(api);
    const QString infoPath = QStringLiteral("/v1.0/storage/spaces/") + DingtalkSession::Encoded(s.D_spaceid) +
                             QStringLiteral("/dentries/") + DingtalkSession::Encoded(dentryId) +
                             QStringLiteral("/downloadInfos/query");
    CountRequest();
    const HttpResponse info = api.PostJson(session_->ApiUrl(infoPath, session_->UnionQuery()), QByteArrayLiteral("{}"));
    const std::optional<QJsonObject> answer = DingtalkJson::Object(info.body);
    const QJsonObject signature = answer ? answer->value(u"headerSignatureInfo").toObject() : QJsonObject();
    const QString url = DingtalkJson::Text(signature.value(u"resourceUrls").toArray().at(0));
    if (IsGone(info) || (info.statusCode == 404 && url.isEmpty())) {
        failure = {Kind::Gone, QStringLiteral("下载时钉盘上已没有该文件")};
        return {};
    }
    if (url.isEmpty()) {
        failure = {Kind::Failed, session_->Redact(QStringLiteral("取下载信息失败：") + AnswerText(info))};
        return {};
    }
    HttpClient& oss = session_->OssClient();
    oss.ClearHeaders();
    const QJsonObject headers = signature.value(u"headers").toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        const QString value = DingtalkJson::Text(it.value());
        if (it.key().compare(u"Authorization", Qt::CaseInsensitive) == 0) session_->RememberSignature(value);
        oss.AddHeader(it.key().toUtf8(), value.toUtf8());
    }
    CountRequest();
    const HttpResponse response = oss.GetToFile(url, path);
    if (!response.IsSuccess()) {
        failure = {Kind::Failed, session_->Redact(QStringLiteral("下载失败：") + AnswerText(response))};
        return {};
    }
    return path;
}
