/*
 * Turns a robot service's HTTP answer into Ok, Slow or Fail. The checks run from the outside in:
 * HTTP status, then a JSON object with an errcode, then the code itself, which the caller's two
 * lists sort and explain.
 */
#include "notice/RobotAnswer.h"

#include <QJsonObject>
#include <algorithm>

#include "net/HttpTypes.h"
#include "net/JsonAnswer.h"

NoticeAnswer ReadRobotAnswer(const QString& channelName, const HttpResponse& response,
                             std::initializer_list<int> tooFastCodes,
                             std::initializer_list<RobotCodeMeaning> meanings) {
    const QString body = response.Text().left(500);
    // The body is filled in last, so a "%1" in the service's words is not taken for a placeholder.
    if (!response.IsSuccess())
        return NoticeAnswer::Fail(
            QStringLiteral("%1回答HTTP %2：%3").arg(channelName).arg(response.statusCode).arg(body));
    const std::optional<QJsonObject> json = JsonAnswer::Object(response.body);
    if (!json || !json->contains(u"errcode"))
        return NoticeAnswer::Fail(QStringLiteral("%1的回答无法识别：%2").arg(channelName, body));
    bool number = false;
    const int code = JsonAnswer::Text(json->value(u"errcode")).toInt(&number);
    const QString errmsg = JsonAnswer::Text(json->value(u"errmsg"));
    // A text that is no integer gives code 0 with number false; without this test "abc" would
    // count as a delivery.
    if (number && code == 0)
        return NoticeAnswer::Ok(QStringLiteral("%1已接收（errcode 0，%2）").arg(channelName, errmsg));
    QString text = QStringLiteral("%1拒绝了消息：errcode %2（%3）")
                       .arg(channelName, JsonAnswer::Text(json->value(u"errcode")), errmsg);
    for (const RobotCodeMeaning& known : meanings)
        if (number && known.code == code) text += QStringLiteral("：") + QString::fromUtf16(known.meaning);
    if (number && std::find(tooFastCodes.begin(), tooFastCodes.end(), code) != tooFastCodes.end())
        return NoticeAnswer::Slow(text);
    return NoticeAnswer::Fail(text);
}
