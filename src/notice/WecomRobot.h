#pragma once

#include <QString>

#include "net/HttpClient.h"
#include "notice/NoticeChannel.h"

struct SetupSettings;

// A WeCom (企业微信) group robot: markdown messages posted to its webhook address. Their content
// may hold at most 4,096 bytes; a longer message is cut between its items.
class WecomRobot final : public NoticeChannel {
public:
    static constexpr int kMaxContentBytes = 4096;

    WecomRobot(const SetupSettings& setup, QString url);

    QString Key() const override { return QStringLiteral("wecom"); }
    QString DisplayName() const override { return QStringLiteral("企业微信群机器人"); }
    NoticeAnswer Send(const NoticeMessage& message) override;
    void Abort() override { client_.RequestAbort(); }

private:
    HttpClient client_;
    QString url_;
};
