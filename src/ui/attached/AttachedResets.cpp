/*
 * Asks the service for the account sets and for a reset, one request each; a failed list is
 * thrown, a failed reset is returned as text.
 */
#include "ui/attached/AttachedResets.h"

#include <QJsonArray>

#include "base/AppError.h"
#include "channel/ChannelClient.h"
#include "channel/ServiceRequests.h"

QList<AccountSetChoice> AttachedResets::AccountSets() {
    const ChannelAnswer answer = client_.Request(ServiceRequest::kAccountSets, {}, kListBoundMs);
    if (!answer.ok) throw AppError(answer.text);
    // An entry without id or name is still listed, with 0 or an empty text.
    QList<AccountSetChoice> choices;
    for (const QJsonValue& set : answer.fields.value(QStringLiteral("sets")).toArray())
        choices.append({set[QStringLiteral("id")].toInt(), set[QStringLiteral("name")].toString()});
    return choices;
}

QString AttachedResets::Reset(qint32 sysinfoid, bool backup, bool failedOnly) {
    const ChannelAnswer answer = client_.Request(ServiceRequest::kResetRows,
                                                 {{QStringLiteral("sysinfoid"), sysinfoid},
                                                  {QStringLiteral("backup"), backup},
                                                  {QStringLiteral("failedOnly"), failedOnly}},
                                                 kResetBoundMs);
    // Both outcomes are plain text for the user; only the prefix tells a failure from a success.
    return answer.ok ? answer.text : QStringLiteral("重置失败！详细信息：") + answer.text;
}
