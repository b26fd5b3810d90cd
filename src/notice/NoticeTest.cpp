/*
 * Sends one test message through the chosen channels, one after another in the caller's thread,
 * and turns the answers into text. The caller waits until the last channel has answered.
 */
#include "notice/NoticeTest.h"

#include <QDateTime>
#include <QStringList>

#include "notice/NoticeChannels.h"
#include "notice/NoticeEvents.h"

QList<ChannelTestResult> SendTestNotices(const NoticeSettings& settings, const SetupSettings& setup,
                                         const NoticeIdentity& identity, const QString& onlyKey) {
    // Made once, so the channels all carry the same time.
    const NoticeMessage message = NoticeEvents::TestMessage(
        identity, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    QList<ChannelTestResult> results;
    for (const auto& channel : MakeNoticeChannels(settings, setup)) {
        // An onlyKey that matches no channel made from the settings leaves the results empty,
        // which TestResultsText reports as not filled in.
        if (!onlyKey.isEmpty() && channel->Key() != onlyKey) continue;
        results.append({channel->Key(), channel->DisplayName(), channel->Send(message)});
    }
    return results;
}

QString TestResultsText(const QList<ChannelTestResult>& results) {
    if (results.isEmpty()) return QStringLiteral("此渠道尚未填写完整，没有发送。");
    QStringList lines;
    // The wording after the prefix is the channel's own answer, for success and failure alike.
    for (const ChannelTestResult& result : results)
        lines << (result.answer.Delivered() ? QStringLiteral("已发出：") : QStringLiteral("未能发出：")) +
                     result.answer.text;
    return lines.join(u'\n');
}
