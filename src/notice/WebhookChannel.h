#pragma once

#include <QJsonObject>
#include <QString>

#include "net/HttpClient.h"
#include "notice/NoticeChannel.h"

struct SetupSettings;

// Any other system: a POST of a small JSON document to an address of its choosing; a 2xx
// status is a delivery. The document (see README):
//   {"event", "level": "problem"|"info", "time", "computer", "customer", "program",
//    "title", "text", "counts": {"rows", "undelivered"}}
class WebhookChannel final : public NoticeChannel {
public:
    WebhookChannel(const SetupSettings& setup, QString url);

    QString Key() const override { return QStringLiteral("webhook"); }
    QString DisplayName() const override { return QStringLiteral("Webhook"); }
    NoticeAnswer Send(const NoticeMessage& message) override;
    void Abort() override { client_.RequestAbort(); }

    static QJsonObject Document(const NoticeMessage& message);

private:
    HttpClient client_;
    QString url_;
};
