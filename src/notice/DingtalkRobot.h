#pragma once

#include <QString>
#include <functional>

#include "net/HttpClient.h"
#include "notice/NoticeChannel.h"

struct SetupSettings;

// A DingTalk group robot: markdown messages (title and text) posted to its webhook address.
// With a 加签 secret every request carries timestamp (ms) and sign; the robot refuses a
// timestamp more than an hour away from its own clock, so the machine's clock signs.
class DingtalkRobot final : public NoticeChannel {
public:
    using EpochMs = std::function<qint64()>;

    DingtalkRobot(const SetupSettings& setup, QString url, QString secret, EpochMs now = {});

    QString Key() const override { return QStringLiteral("dingtalk"); }
    QString DisplayName() const override { return QStringLiteral("钉钉群机器人"); }
    NoticeAnswer Send(const NoticeMessage& message) override;
    void Abort() override { client_.RequestAbort(); }

    // The address with timestamp and sign added (the address as it is without a secret).
    QString SignedUrl(qint64 timestampMs) const;
    // URL-encoded base64 of HMAC-SHA256 over timestamp + "\n" + secret, keyed with the secret.
    static QString Sign(qint64 timestampMs, const QString& secret);

private:
    HttpClient client_;
    QString url_;
    QString secret_;
    EpochMs now_;
};
