/*
 * Turns the settings into the list of channels: each kind whose Configured check holds gets one
 * object, its level and a place in the list, which owns it. The order matters to the delivery,
 * which looks for due messages from the front.
 */
#include "notice/NoticeChannels.h"

#include "notice/DingtalkRobot.h"
#include "notice/MailChannel.h"
#include "notice/NoticeSettings.h"
#include "notice/WebhookChannel.h"
#include "notice/WecomRobot.h"

namespace {

void Add(NoticeChannelList& list, std::unique_ptr<NoticeChannel> channel, const QString& level) {
    // Every level text other than kLevelProblems lets the channel take all messages.
    channel->SetProblemsOnly(level == kLevelProblems);
    list.push_back(std::move(channel));
}

}  // namespace

NoticeChannelList MakeNoticeChannels(const NoticeSettings& s, const SetupSettings& setup) {
    NoticeChannelList list;
    if (s.DingtalkConfigured())
        Add(list, std::make_unique<DingtalkRobot>(setup, s.dingtalkUrl, s.dingtalkSecret), s.dingtalkLevel);
    if (s.WecomConfigured()) Add(list, std::make_unique<WecomRobot>(setup, s.wecomUrl), s.wecomLevel);
    if (s.MailConfigured()) {
        // Filled by position, so the values must keep the order in which MailChannel::Account
        // declares its fields.
        MailChannel::Account account{s.mailHost,     s.mailPort, s.mailSecurity,    s.mailUser,
                                     s.mailPassword, s.mailFrom, s.MailRecipients()};
        Add(list, std::make_unique<MailChannel>(setup, std::move(account)), s.mailLevel);
    }
    if (s.WebhookConfigured()) Add(list, std::make_unique<WebhookChannel>(setup, s.webhookUrl), s.webhookLevel);
    return list;
}
