/*
 * Keeps the undelivered notices of the channels in a JSON file, so that they outlast the program.
 * ChannelJson and ChannelFrom mirror each other field by field: a field added to one must be added
 * to the other, or it is lost at the next load. Loading reports trouble through *error and goes on
 * with an empty backlog, while saving throws.
 */
#include "notice/NoticeBacklog.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "base/AppError.h"
#include "config/PrivateFiles.h"

namespace {

QJsonObject ChannelJson(const ChannelBacklog& channel) {
    QJsonArray pending;
    for (const NoticeMessage& message : channel.pending) pending.append(message.ToJson());
    // An invalid time is written as an empty string, which reads back as invalid, so "never
    // delivered" and "not failing" survive the round trip. ISODate drops the milliseconds.
    return {{QStringLiteral("pending"), pending},
            {QStringLiteral("undelivered"), channel.undelivered},
            {QStringLiteral("undeliveredHeadlines"), QJsonArray::fromStringList(channel.undeliveredHeadlines)},
            {QStringLiteral("lastFailure"), channel.lastFailure},
            {QStringLiteral("lastDelivered"), channel.lastDelivered.toString(Qt::ISODate)},
            {QStringLiteral("failingSince"), channel.failingSince.toString(Qt::ISODate)}};
}

ChannelBacklog ChannelFrom(const QJsonObject& json) {
    ChannelBacklog channel;
    // A field that is absent or of the wrong type reads as an empty list, 0, an empty text or an
    // invalid time; it does not fail the load.
    for (const QJsonValue& message : json.value(u"pending").toArray())
        channel.pending.append(NoticeMessage::FromJson(message.toObject()));
    channel.undelivered = json.value(u"undelivered").toInt();
    for (const QJsonValue& headline : json.value(u"undeliveredHeadlines").toArray())
        channel.undeliveredHeadlines.append(headline.toString());
    channel.lastFailure = json.value(u"lastFailure").toString();
    channel.lastDelivered = QDateTime::fromString(json.value(u"lastDelivered").toString(), Qt::ISODate);
    channel.failingSince = QDateTime::fromString(json.value(u"failingSince").toString(), Qt::ISODate);
    return channel;
}

}  // namespace

QString NoticeBacklogPath(const QString& programFolder) {
    return programFolder + QStringLiteral("/notices-pending.json");
}

NoticeBacklog LoadNoticeBacklog(const QString& path, QString* error) {
    NoticeBacklog backlog;
    QFile file(path);
    // Checked before opening, so that a first start without the file is not reported as an error.
    if (!file.exists()) return backlog;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("无法读取未送达的通知：%1（%2）").arg(path, file.errorString());
        return backlog;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    // Also refuses valid JSON whose root is an array. An object without "channels" passes and
    // gives an empty backlog.
    if (!doc.isObject()) {
        if (error) *error = QStringLiteral("未送达的通知文件已损坏：%1（%2）").arg(path, parse.errorString());
        return backlog;
    }
    const QJsonObject channels = doc.object().value(u"channels").toObject();
    for (auto it = channels.begin(); it != channels.end(); ++it) backlog.insert(it.key(), ChannelFrom(it->toObject()));
    return backlog;
}

void SaveNoticeBacklog(const QString& path, const NoticeBacklog& backlog) {
    QJsonObject channels;
    for (auto it = backlog.begin(); it != backlog.end(); ++it) channels.insert(it.key(), ChannelJson(*it));
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("channels"), channels}}).toJson();
    SafeSaveFile file(path);
    // The order matters: commit is reached only when every byte was written, so a short write is
    // never committed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppError(QStringLiteral("无法保存未送达的通知：%1（%2）").arg(path, file.errorString()));
}
