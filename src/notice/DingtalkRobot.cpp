/*
 * Posts a notice to a group robot as one JSON request. Send turns the message into markdown
 * through NoticeText, takes the time from now_, lets SignedUrl build the address with a signature
 * made for that moment, and has ReadRobotAnswer judge the reply.
 */
#include "notice/DingtalkRobot.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QUrl>

#include "notice/NoticeHttp.h"
#include "notice/NoticeMessage.h"
#include "notice/RobotAnswer.h"

// An empty now means the system clock. The secret is trimmed because it is the HMAC key: one
// pasted blank would change every signature.
DingtalkRobot::DingtalkRobot(const SetupSettings& setup, QString url, QString secret, EpochMs now)
    : client_(NoticeHttpConfig(setup, QStringLiteral("NHP_Notice_Dingtalk"))),
      url_(std::move(url).trimmed()),
      secret_(std::move(secret).trimmed()),
      now_(now ? std::move(now) : EpochMs([] { return QDateTime::currentMSecsSinceEpoch(); })) {}

QString DingtalkRobot::Sign(qint64 timestampMs, const QString& secret) {
    const QByteArray key = secret.toUtf8();
    const QByteArray text = QByteArray::number(timestampMs) + '\n' + key;
    const QByteArray mac = QMessageAuthenticationCode::hash(text, key, QCryptographicHash::Sha256);
    // Base64 may hold +, / and =, which mean something else in a query; a + is sent as %2B.
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(mac.toBase64())));
}

QString DingtalkRobot::SignedUrl(qint64 timestampMs) const {
    if (secret_.isEmpty()) return url_;
    const QChar joiner = url_.contains(u'?') ? u'&' : u'?';
    // The sign goes in last: placed first, its own %2B would be taken for the marker %2.
    return url_ + joiner + QStringLiteral("timestamp=%1&sign=%2").arg(timestampMs).arg(Sign(timestampMs, secret_));
}

NoticeAnswer DingtalkRobot::Send(const NoticeMessage& message) {
    const QJsonObject markdown{{QStringLiteral("title"), NoticeText::Title(message)},
                               {QStringLiteral("text"), NoticeText::Markdown(message)}};
    const QJsonObject body{{QStringLiteral("msgtype"), QStringLiteral("markdown")},
                           {QStringLiteral("markdown"), markdown}};
    return RunNoticeRequest(DisplayName(), [&] {
        client_.ClearAbortRequest();
        const HttpResponse response =
            client_.PostJson(SignedUrl(now_()), QJsonDocument(body).toJson(QJsonDocument::Compact));
        return ReadRobotAnswer(DisplayName(), response, {130101},
                               {{310000, u"关键词、加签或IP地址不符（消息须含“澄枫映册助手”）"},
                                {130101, u"发送太快，每分钟至多20条"},
                                {300001, u"机器人地址（access_token）无效"}});
    });
}
