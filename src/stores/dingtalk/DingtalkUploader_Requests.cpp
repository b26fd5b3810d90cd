#include <QJsonArray>

#include "base/AppError.h"
#include "logs/LocationCodes.h"
#include "stores/FailureKind.h"
#include "stores/dingtalk/DingtalkJson.h"
#include "stores/dingtalk/DingtalkSession.h"
#include "stores/dingtalk/DingtalkUploader.h"

namespace {

using DingtalkJson::Members;

// The target of one element of a query answer, or nothing when it lacks a part.
std::optional<DingtalkUploader::PartTarget> TargetOf(const QJsonValue& element) {
    bool numbered = false;
    const int number = DingtalkJson::Text(element.toObject().value(u"partNumber")).toInt(&numbered);
    const QJsonObject info = element.toObject().value(u"headerSignatureInfo").toObject();
    const QString url = DingtalkJson::Text(info.value(u"resourceUrls").toArray().at(0));
    const QJsonObject headers = info.value(u"headers").toObject();
    if (!numbered || number < 1 || url.isEmpty() || DingtalkJson::Text(headers.value(u"Authorization")).isEmpty() ||
        DingtalkJson::Text(headers.value(u"x-oss-date")).isEmpty())
        return std::nullopt;
    DingtalkUploader::PartTarget target{number, url, {}};
    // A life the answer does not give, or one that cannot be, is taken as the usual one.
    const int seconds = DingtalkJson::Text(info.value(u"expirationSeconds")).toInt();
    if (seconds > 0) target.lifetimeSeconds = seconds;
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        const QString value = DingtalkJson::Text(it.value());
        if (!value.isEmpty()) target.headers.append({it.key().toUtf8(), value.toUtf8()});
    }
    return target;
}

}  // namespace

DingtalkAnswer<QString> DingtalkUploader::DingtalkUploadInit(const QString& md5, qint64 size, const QString& name) {
    const DingtalkSettings& s = session_.Settings().dingtalk;
    try {
        const Members check = Members()
                                  .Add(QStringLiteral("md5"), md5)
                                  .Add(QStringLiteral("size"), QJsonValue(size))
                                  .Add(QStringLiteral("parentId"), s.D_folderid)
                                  .Add(QStringLiteral("name"), name);
        const QByteArray json =
            Members()
                .Add(QStringLiteral("option"), Members()
                                                   .Add(QStringLiteral("storageDriver"), QStringLiteral("DINGTALK"))
                                                   .Add(QStringLiteral("preCheckParam"), check))
                .ToJson();
        const QString path = QStringLiteral("/v1.0/storage/spaces/") + DingtalkSession::Encoded(s.D_spaceid) +
                             QStringLiteral("/files/multiPartUploadInfos/init");
        HttpClient& client = session_.TClient();
        session_.UseToken(client);
        const std::optional<QJsonObject> answer =
            DingtalkJson::Object(session_.Answer(client.PostJson(session_.ApiUrl(path, session_.UnionQuery()), json)));
        return {answer ? DingtalkJson::Text(answer->value(u"uploadKey")) : QString(), session_.RefusalKind()};
    } catch (const std::exception& e) {
        session_.RecordCaught(LocationCode::kDingtalkUploadInit, e);
        return {{}, FailureKindOf(e)};
    }
}

DingtalkAnswer<QList<DingtalkUploader::PartTarget>> DingtalkUploader::DingtalkUploadQuery(const QString& uploadKey,
                                                                                          int firstPart, int lastPart) {
    DingtalkAnswer<QList<PartTarget>> targets;
    try {
        const QByteArray json =
            Members()
                .Add(QStringLiteral("uploadKey"), uploadKey)
                .AddRaw(QStringLiteral("partNumbers"), DingtalkJson::NumberArray(firstPart, lastPart))
                .ToJson();
        HttpClient& client = session_.TClient();
        session_.UseToken(client);
        const QString url = session_.ApiUrl(QStringLiteral("/v1.0/storage/spaces/files/multiPartUploadInfos/query"),
                                            session_.UnionQuery());
        const std::optional<QJsonObject> answer = DingtalkJson::Object(session_.Answer(client.PostJson(url, json)));
        targets.failure = session_.RefusalKind();
        if (!answer) return targets;
        for (const QJsonValue& element : answer->value(u"multipartHeaderSignatureInfos").toArray()) {
            std::optional<PartTarget> target = TargetOf(element);
            if (!target) continue;
            for (const HttpHeader& header : target->headers)
                if (header.first.compare("Authorization", Qt::CaseInsensitive) == 0)
                    session_.RememberSignature(QString::fromUtf8(header.second));
            targets.value.append(std::move(*target));
        }
    } catch (const std::exception& e) {
        session_.RecordCaught(LocationCode::kDingtalkUploadQuery, e);
        targets.failure = FailureKindOf(e);
    }
    return targets;
}
