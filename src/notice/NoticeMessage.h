#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Who sends: the program's title, the computer and the customer, named by every message (the
// title also satisfies a robot's keyword security: it holds "澄枫映册助手").
struct NoticeIdentity {
    QString program;
    QString computer;
    QString customer;
};

// One notice, as the events make it and the channels send it.
struct NoticeMessage {
    // The webhook's "event": rows_given_up, store_outage, store_recovered, folder_away, folder_back,
    // started, stopped, test.
    QString event;
    bool problem = false;  // channels set to "problems" get only these (and the end of a problem)
    QString headline;      // "钉盘已连续45分钟无法上传：..."
    QStringList items;     // one line each (the rows given up), in order
    int itemTotal = 0;     // items in all; more than listed when the list was cut
    QString footer;        // what to do
    QString time;          // "yyyy-MM-dd hh:mm:ss", local time
    NoticeIdentity identity;
    int rows = 0;  // rows the message is about (the webhook's counts.rows)
    // Set by the delivery: earlier messages of the channel that could not go out.
    int undelivered = 0;
    QStringList undeliveredHeadlines;

    QJsonObject ToJson() const;
    static NoticeMessage FromJson(const QJsonObject& json);
};

namespace NoticeText {

// What a robot's markdown, a mail subject and a log line start with: "<program>：<headline>".
QString Title(const NoticeMessage& message);
// The whole message as plain text (mail body).
QString Plain(const NoticeMessage& message);
// The message as markdown, at most maxBytes of UTF-8 (-1: no limit): items that do not fit
// are left out and the list ends with "…(共N条，其余见日志)".
QString Markdown(const NoticeMessage& message, int maxBytes = -1);
// The line that closes a list that does not show every item.
QString CutLine(int total);

}  // namespace NoticeText
