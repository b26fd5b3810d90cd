/*
 * Posts a notice as a markdown message to the group robot's address. Send builds the JSON body
 * first, posts it inside RunNoticeRequest and leaves the verdict to ReadRobotAnswer.
 */
#include "notice/WecomRobot.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "notice/NoticeHttp.h"
#include "notice/NoticeMessage.h"
#include "notice/RobotAnswer.h"

WecomRobot::WecomRobot(const SetupSettings& setup, QString url)
    : client_(NoticeHttpConfig(setup, QStringLiteral("NHP_Notice_Wecom"))), url_(std::move(url).trimmed()) {}

NoticeAnswer WecomRobot::Send(const NoticeMessage& message) {
    const QJsonObject markdown{{QStringLiteral("content"), NoticeText::Markdown(message, kMaxContentBytes)}};
    const QJsonObject body{{QStringLiteral("msgtype"), QStringLiteral("markdown")},
                           {QStringLiteral("markdown"), markdown}};
    return RunNoticeRequest(DisplayName(), [&] {
        client_.ClearAbortRequest();
        const HttpResponse response = client_.PostJson(url_, QJsonDocument(body).toJson(QJsonDocument::Compact));
        // 45009 stands in both lists: the answer becomes Slow and still carries the explaining
        // text, while 93000 and 40058 become Fail.
        return ReadRobotAnswer(
            DisplayName(), response, {45009},
            {{45009, u"发送太频繁，每分钟至多20条"}, {93000, u"机器人地址（key）无效"}, {40058, u"内容过长"}});
    });
}
