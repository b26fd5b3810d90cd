/*
 * Runs the update check through a channel request and unpacks the answer's fields into the result
 * the caller expects.
 */
#include "channel/ChannelClient.h"
#include "channel/ServiceRequests.h"
#include "ui/UpdateChecks.h"

UpdateCheckResult AttachedUpdateCheck::Check() {
    const ChannelAnswer answer = client_.Request(ServiceRequest::kUpdateCheck, {}, kCheckBoundMs);
    UpdateCheckResult result;
    // On a failed request only the message is filled, with the answer's text indented by four
    // spaces.
    if (!answer.ok) {
        result.message = QStringLiteral("    ") + answer.text;
        return result;
    }
    const QJsonObject& f = answer.fields;
    // A missing or non-numeric status counts as no result.
    result.status = f.value(QStringLiteral("status")).toInt(UpdateCheck::kNoResult);
    result.info = {f.value(QStringLiteral("version")).toString(), f.value(QStringLiteral("title")).toString(),
                   f.value(QStringLiteral("content")).toString()};
    result.message = f.value(QStringLiteral("message")).toString();
    result.installText = f.value(QStringLiteral("install")).toString();
    return result;
}
