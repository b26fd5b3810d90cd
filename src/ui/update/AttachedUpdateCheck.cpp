#include "channel/ChannelClient.h"
#include "channel/ServiceRequests.h"
#include "ui/update/UpdateChecks.h"

UpdateCheckResult AttachedUpdateCheck::Check() {
    const ChannelAnswer answer = client_.Request(ServiceRequest::kUpdateCheck, {}, kCheckBoundMs);
    UpdateCheckResult result;
    if (!answer.ok) {
        result.message = QStringLiteral("    ") + answer.text;
        return result;
    }
    const QJsonObject& f = answer.fields;
    result.status = static_cast<UpdateCheck::Status>(
        f.value(QStringLiteral("status")).toInt(static_cast<int>(UpdateCheck::Status::NoResult)));
    result.info = {f.value(QStringLiteral("version")).toString(), f.value(QStringLiteral("title")).toString(),
                   f.value(QStringLiteral("content")).toString()};
    result.message = f.value(QStringLiteral("message")).toString();
    result.installText = f.value(QStringLiteral("install")).toString();
    return result;
}

QString AttachedUpdateCheck::StartDownload() {
    const ChannelAnswer answer = client_.Request(ServiceRequest::kUpdateDownload, {}, kCheckBoundMs);
    return answer.ok ? QString() : answer.text;
}

ServiceDownloadState AttachedUpdateCheck::Progress() {
    const ChannelAnswer answer = client_.Request(ServiceRequest::kUpdateProgress, {}, kCheckBoundMs);
    if (!answer.ok) return {true, 0, 0, answer.text};
    const QJsonObject& f = answer.fields;
    return {f.value(QStringLiteral("ended")).toBool(), f.value(QStringLiteral("length")).toInteger(),
            f.value(QStringLiteral("count")).toInteger(), f.value(QStringLiteral("outcome")).toString()};
}

QString AttachedUpdateCheck::Apply(bool* started) {
    const ChannelAnswer answer = client_.Request(ServiceRequest::kUpdateApply, {}, kCheckBoundMs);
    *started = answer.ok;
    return answer.text;
}
