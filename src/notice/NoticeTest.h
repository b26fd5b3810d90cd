#pragma once

#include <QList>
#include <QString>

#include "notice/NoticeChannel.h"
#include "notice/NoticeMessage.h"

struct NoticeSettings;
struct SetupSettings;

// A real test message, sent at once and waited for: the dialog's 发送测试通知 buttons and
// --send-test-notice. Levels do not apply; the backlog is not touched.
struct ChannelTestResult {
    QString key;
    QString name;
    NoticeAnswer answer;
};

// Every configured channel, or the one with onlyKey.
QList<ChannelTestResult> SendTestNotices(const NoticeSettings& settings, const SetupSettings& setup,
                                         const NoticeIdentity& identity, const QString& onlyKey = {});

// The results as the dialog's answer box shows them, one line per channel.
QString TestResultsText(const QList<ChannelTestResult>& results);
