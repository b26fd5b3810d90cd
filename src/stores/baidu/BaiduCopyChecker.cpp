#include "stores/baidu/BaiduCopyChecker.h"

#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <QUrl>

#include "net/HttpClients.h"
#include "net/HttpError.h"
#include "net/JsonAnswer.h"
#include "stores/baidu/BaiduJson.h"
#include "stores/baidu/BaiduStore.h"
#include "transfer/FileDigest.h"

namespace {

QString Encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// The netdisk answers some errors with status 200: the downloaded file is that answer.
std::optional<QJsonObject> ErrorAnswerIn(const QString& path) {
    QFile file(path);
    if (file.size() > BaiduJson::kErrorAnswerMax || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    const std::optional<QJsonObject> answer = BaiduJson::Object(file.readAll());
    return answer && BaiduJson::IsErrorAnswer(*answer) ? answer : std::nullopt;
}

const QString kTokenRefused =
    QStringLiteral("百度网盘拒绝了config.ini中的Token（已过期或失效），请先启动服务让它更新Token！");

}  // namespace

QList<qint64> ParseFsIds(const QString& text) {
    QList<qint64> ids;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (ok) ids.append(id);
    }
    return ids;
}

BaiduCopyChecker::BaiduCopyChecker(CheckerContext context)
    : context_(std::move(context)),
      api_(MakeBaiduNetdiskT(context_.setup)),
      transfer_(MakeBaiduNetdisk(context_.setup)) {
    const HttpProgress stopOnly = [this](qint64, qint64) { return !context_.stopAsked(); };
    for (HttpClient* client : {api_.get(), transfer_.get()}) {
        client->SetSendProgress(stopOnly);
        client->SetReceiveProgress(stopOnly);
    }
}

BaiduCopyChecker::~BaiduCopyChecker() = default;

void BaiduCopyChecker::RequestStop() {
    api_->RequestAbort();
    transfer_->RequestAbort();
}

void BaiduCopyChecker::Open() {
    if (context_.settings.baidu.B_N_access_token.isEmpty())
        throw AppError(QStringLiteral("百度网盘还没有Token，请先启动服务备份一次！"));
    if (!downloads_.isValid()) throw AppError(QStringLiteral("无法创建临时文件夹：") + downloads_.errorString());
}

QString BaiduCopyChecker::TokenQuery() const {
    return QStringLiteral("&access_token=") + Encoded(context_.settings.baidu.B_N_access_token);
}

void BaiduCopyChecker::ReadMetas(const QList<qint64>& ids, bool withLinks) {
    QStringList texts;
    for (qint64 id : ids) texts.append(QString::number(id));
    QString url = QStringLiteral("https://") + context_.setup.baiduApiHost +
                  QStringLiteral("/rest/2.0/xpan/multimedia?method=filemetas") + TokenQuery() +
                  QStringLiteral("&fsids=") +
                  Encoded(QLatin1Char('[') + texts.join(QLatin1Char(',')) + QLatin1Char(']'));
    if (withLinks) url += QStringLiteral("&dlink=1");
    CountRequest();
    ReadMetaAnswer(api_->Get(url).body);
}

void BaiduCopyChecker::ReadMetaAnswer(const QByteArray& body) {
    const std::optional<QJsonObject> answer = JsonAnswer::Object(body);
    if (answer && BaiduJson::RefusesToken(*answer)) throw AppError(kTokenRefused);
    if (!answer || !answer->value(u"list").isArray())
        throw AppError(QStringLiteral("百度网盘文件信息查询失败：") + QString::fromUtf8(body.left(1024)));
    for (const QJsonValue& value : answer->value(u"list").toArray()) {
        const QJsonObject file = value.toObject();
        bool ok = false;
        const qint64 id = JsonAnswer::Text(file.value(u"fs_id")).toLongLong(&ok);
        if (!ok) continue;
        QString name = JsonAnswer::Text(file.value(u"filename"));
        if (name.isEmpty()) name = JsonAnswer::Text(file.value(u"server_filename"));
        if (name.isEmpty()) name = JsonAnswer::Text(file.value(u"path")).section(QLatin1Char('/'), -1);
        bool sized = false;
        const qint64 size = JsonAnswer::Text(file.value(u"size")).toLongLong(&sized);
        metas_.insert(id, {name, sized ? size : -1, JsonAnswer::Text(file.value(u"dlink"))});
    }
}

void BaiduCopyChecker::Prepare(const QList<VerifyRow>& rows) {
    metas_.clear();
    QList<qint64> ids;
    QSet<qint64> seen;
    bool withLinks = false;
    for (const VerifyRow& row : rows) {
        for (qint64 id : ParseFsIds(row.remoteIds))
            if (!seen.contains(id)) seen.insert(id), ids.append(id);
        withLinks = withLinks || row.compareContent;
    }
    for (qsizetype from = 0; from < ids.size(); from += kIdsPerCall) {
        if (context_.stopAsked()) throw VerifyStopped();
        ReadMetas(ids.mid(from, kIdsPerCall), withLinks);
    }
}

// A row's files are paired with the answered files by name; the first id of a name counts.
RemoteFile BaiduCopyChecker::Find(const VerifyRow& row, const LocalFile& local) {
    for (qint64 id : ParseFsIds(row.remoteIds)) {
        const auto meta = metas_.constFind(id);
        if (meta != metas_.constEnd() && meta->name == local.name) return {true, meta->size, meta->link};
    }
    return {};
}

bool BaiduCopyChecker::Keeps(const LocalFile& local) const { return BaiduStore::StoreKeeps(local.size); }

void BaiduCopyChecker::Complete(const VerifyRow& row, RowFinding& finding) {
    const QList<qint64> ids = ParseFsIds(row.remoteIds);
    if (ids.isEmpty() && row.unsafeReason.isEmpty() && finding.state == CopyState::Missing)
        finding.detail += QStringLiteral("（该行没有记录网盘文件ID）");
    // An id the netdisk no longer knows names a copy that is gone, even where the local file
    // that would have told its name is gone too.
    if (finding.state == CopyState::Missing) return;
    for (qint64 id : ids)
        if (!metas_.contains(id))
            finding.Add(QStringLiteral("文件ID%1").arg(id), CopyState::Missing, QStringLiteral("网盘上已没有该文件"));
}

ContentAnswer BaiduCopyChecker::Compare(const LocalFile& local, const RemoteFile& remote) {
    using Kind = ContentAnswer::Kind;
    if (remote.ref.isEmpty()) return {Kind::Failed, QStringLiteral("网盘没有给出下载链接")};
    // Both the link and the CDN it leads to answer only the netdisk's own client name.
    transfer_->ClearHeaders();
    transfer_->AddHeader("User-Agent", context_.setup.baiduDownloadUserAgent.toUtf8());
    const QString path = downloads_.filePath(QStringLiteral("copy"));
    CountRequest();
    const HttpResponse response = transfer_->GetToFile(remote.ref + TokenQuery(), path);
    if (!response.IsSuccess()) {
        const std::optional<QJsonObject> answer = JsonAnswer::Object(response.body);
        if (answer && BaiduJson::RefusesToken(*answer)) throw AppError(kTokenRefused);
        if (answer && JsonAnswer::Text(answer->value(u"error_code")) == u"31066")
            return {Kind::Gone, QStringLiteral("下载时网盘上已没有该文件")};
        return {Kind::Failed, QStringLiteral("下载失败：HTTP %1 %2")
                                  .arg(response.statusCode)
                                  .arg(QString::fromUtf8(response.body.left(200)))};
    }
    const std::optional<QByteArray> md5 = Md5OfLocalFile(path, context_.stopAsked);
    const qint64 received = QFile(path).size();
    const std::optional<QJsonObject> error = received != local.size ? ErrorAnswerIn(path) : std::nullopt;
    QFile::remove(path);
    if (error && BaiduJson::RefusesToken(*error)) throw AppError(kTokenRefused);
    if (error) return {Kind::Failed, QStringLiteral("网盘回答错误：") + JsonAnswer::Text(error->value(u"error_msg"))};
    if (!md5) return {Kind::Failed, QStringLiteral("无法读取下载的文件")};
    return CompareWithLocal(local, received, *md5, context_.stopAsked);
}
