/*
 * Delivers a notice as one compact JSON document and judges the outcome by the HTTP status alone.
 * Send builds the document through Document, posts it with the channel's own client inside
 * RunNoticeRequest, and puts the start of the reply into the answer's text either way.
 */
#include "notice/WebhookChannel.h"

#include <QJsonDocument>

#include "notice/NoticeHttp.h"
#include "notice/NoticeMessage.h"

// Spaces or line ends around the configured address are cut off once here, so Send can use url_ as
// it is.
WebhookChannel::WebhookChannel(const SetupSettings& setup, QString url)
    : client_(NoticeHttpConfig(setup, QStringLiteral("NHP_Notice_Webhook"))), url_(std::move(url).trimmed()) {}

QJsonObject WebhookChannel::Document(const NoticeMessage& m) {
    const QJsonObject counts{{QStringLiteral("rows"), m.rows}, {QStringLiteral("undelivered"), m.undelivered}};
    return {{QStringLiteral("event"), m.event},
            {QStringLiteral("level"), m.problem ? QStringLiteral("problem") : QStringLiteral("info")},
            {QStringLiteral("time"), m.time},
            {QStringLiteral("computer"), m.identity.computer},
            {QStringLiteral("customer"), m.identity.customer},
            {QStringLiteral("program"), m.identity.program},
            {QStringLiteral("title"), NoticeText::Title(m)},
            {QStringLiteral("text"), NoticeText::Plain(m)},
            {QStringLiteral("counts"), counts}};
}

NoticeAnswer WebhookChannel::Send(const NoticeMessage& message) {
    return RunNoticeRequest(DisplayName(), [&] {
        client_.ClearAbortRequest();
        const HttpResponse response =
            client_.PostJson(url_, QJsonDocument(Document(message)).toJson(QJsonDocument::Compact));
        // At most 500 characters of the reply are kept, so a long error page cannot swell the
        // answer's text.
        const QString body = response.Text().left(500);
        if (response.IsSuccess())
            return NoticeAnswer::Ok(QStringLiteral("Webhook已接收（HTTP %1）%2").arg(response.statusCode).arg(body));
        return NoticeAnswer::Fail(QStringLiteral("Webhook回答HTTP %1：%2").arg(response.statusCode).arg(body));
    });
}
