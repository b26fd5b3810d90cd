/*
 * Turns the dialog's two database questions into one channel request each and the JSON answer back
 * into the dialog's types. A failed read is thrown, while a failed connect comes back as text.
 */
#include "ui/attached/AttachedDbLogins.h"

#include "base/AppError.h"
#include "channel/ChannelClient.h"
#include "channel/ServiceRequests.h"
#include "db/DbLoginSteps.h"

SavedLoginView AttachedDbLogins::Saved() {
    const ChannelAnswer answer = client_.Request(ServiceRequest::kDbLogin, {}, kReadBoundMs);
    if (!answer.ok) throw AppError(answer.text);
    const QJsonObject& f = answer.fields;
    // Filled by position, so the order has to match SavedLoginView; a missing field reads as
    // empty, false or, for the product, -1.
    return {f.value(QStringLiteral("server")).toString(), f.value(QStringLiteral("database")).toString(),
            f.value(QStringLiteral("user")).toString(), f.value(QStringLiteral("passwordSet")).toBool(),
            f.value(QStringLiteral("product")).toInt(-1)};
}

QString AttachedDbLogins::Connect(const DbBoxes& boxes) {
    const ChannelAnswer answer = client_.Request(ServiceRequest::kDbConnect,
                                                 {{QStringLiteral("server"), boxes.server},
                                                  {QStringLiteral("database"), boxes.database},
                                                  {QStringLiteral("user"), boxes.user},
                                                  {QStringLiteral("password"), boxes.password},
                                                  {QStringLiteral("product"), boxes.productCode}},
                                                 kConnectBoundMs);
    if (answer.ok) return {};
    // An empty result means success to the caller, so a refusal without text gets a standard one.
    return answer.text.isEmpty() ? QStringLiteral("连接数据库失败！") : answer.text;
}
