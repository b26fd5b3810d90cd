#include "notice/NoticeTest.h"

#include <QDateTime>

#include "notice/NoticeChannels.h"
#include "notice/NoticeEvents.h"

QList<ChannelTestResult> SendTestNotices(const NoticeSettings& settings, const SetupSettings& setup,
                                         const NoticeIdentity& identity, const QString& onlyKey) {
    const NoticeMessage message = NoticeEvents::TestMessage(
        identity, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    QList<ChannelTestResult> results;
    for (const auto& channel : MakeNoticeChannels(settings, setup)) {
        if (!onlyKey.isEmpty() && channel->Key() != onlyKey) continue;
        results.append({channel->Key(), channel->DisplayName(), channel->Send(message)});
    }
    return results;
}
