/*
 * Turns the service's status into indented JSON and back, and moves that JSON to and from disk.
 * Small converters come in pairs, one building a JSON object from a struct and one rebuilding the
 * struct, and two templates apply them to whole lists. Both halves of a pair must use the same
 * keys, since a key that is not found reads as a default and raises no error. WriteTo goes through
 * ToJson and ReadFrom through FromJson, so the file and the in-memory form share one layout. A
 * missing time travels as an empty text and a missing verification as null.
 */
#include "service/ServiceStatusDocument.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "config/PrivateFiles.h"

namespace {

// An invalid time becomes an empty text, which TimeOf parses back to an invalid time. Qt::ISODate
// keeps whole seconds only, so 12:00:05.700 comes back as 12:00:05.
QString TimeText(const QDateTime& at) { return at.isValid() ? at.toString(Qt::ISODate) : QString(); }

QDateTime TimeOf(const QJsonValue& value) { return QDateTime::fromString(value.toString(), Qt::ISODate); }

QJsonObject StoreObject(const StoreHealth& store) {
    return {{QStringLiteral("name"), store.name},
            {QStringLiteral("last_success"), TimeText(store.lastSuccess)},
            {QStringLiteral("last_failure"), TimeText(store.lastFailure)},
            {QStringLiteral("last_failure_reason"), store.lastFailureReason},
            {QStringLiteral("failing"), store.failing},
            {QStringLiteral("failing_since"), TimeText(store.failingSince)}};
}

// The values are matched to StoreHealth's fields by position, so their order must follow the
// struct's declaration. An absent key gives an empty text, false or an invalid time.
StoreHealth StoreOf(const QJsonObject& object) {
    return {object.value(QStringLiteral("name")).toString(),
            TimeOf(object.value(QStringLiteral("last_success"))),
            TimeOf(object.value(QStringLiteral("last_failure"))),
            object.value(QStringLiteral("last_failure_reason")).toString(),
            object.value(QStringLiteral("failing")).toBool(),
            TimeOf(object.value(QStringLiteral("failing_since")))};
}

QJsonObject ChannelObject(const NoticeChannelHealth& channel) {
    return {{QStringLiteral("name"), channel.name},
            {QStringLiteral("last_delivered"), TimeText(channel.lastDelivered)},
            {QStringLiteral("last_failure"), channel.lastFailure},
            {QStringLiteral("failing_since"), TimeText(channel.failingSince)},
            {QStringLiteral("pending"), channel.pending}};
}

// Here last_failure is a ready-made text that already includes its time, unlike a store's
// last_failure, so it is not passed through TimeOf.
NoticeChannelHealth ChannelOf(const QJsonObject& object) {
    return {object.value(QStringLiteral("name")).toString(), TimeOf(object.value(QStringLiteral("last_delivered"))),
            object.value(QStringLiteral("last_failure")).toString(),
            TimeOf(object.value(QStringLiteral("failing_since"))), object.value(QStringLiteral("pending")).toInt()};
}

QJsonObject BacklogObject(const AccountSetBacklog& accountSet) {
    return {{QStringLiteral("account_set"), accountSet.name},
            {QStringLiteral("failure"), accountSet.failure},
            {QStringLiteral("pending"), accountSet.pending},
            {QStringLiteral("oldest_since"), TimeText(accountSet.oldestSince)}};
}

// toInteger reads the count as a 64-bit integer, matching the qint64 field; a value that is not a
// number gives 0.
AccountSetBacklog BacklogOf(const QJsonObject& object) {
    return {object.value(QStringLiteral("account_set")).toString(), object.value(QStringLiteral("failure")).toString(),
            object.value(QStringLiteral("pending")).toInteger(), TimeOf(object.value(QStringLiteral("oldest_since")))};
}

// With no verification the key is still written, holding null, so a reader can tell it from one
// that ended without problems.
QJsonValue VerificationValue(const std::optional<VerificationHealth>& verification) {
    if (!verification) return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("ended"), TimeText(verification->endedAt)},
                       {QStringLiteral("finished"), verification->finished},
                       {QStringLiteral("problems"), verification->problems},
                       {QStringLiteral("headline"), verification->headline},
                       {QStringLiteral("report"), verification->reportName}};
}

// Null, an absent key and a value of another type all mean that no verification is known.
std::optional<VerificationHealth> VerificationOf(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    return VerificationHealth{
        TimeOf(object.value(QStringLiteral("ended"))), object.value(QStringLiteral("finished")).toBool(),
        object.value(QStringLiteral("problems")).toBool(), object.value(QStringLiteral("headline")).toString(),
        object.value(QStringLiteral("report")).toString()};
}

// Item is deduced from the list and from the converter alike, so a converter for another struct
// does not compile. The order of the list is kept.
template <typename Item>
QJsonArray ArrayOf(const QList<Item>& items, QJsonObject (*toObject)(const Item&)) {
    QJsonArray array;
    for (const Item& item : items) array.append(toObject(item));
    return array;
}

// A value that is not an array gives an empty list. An element that is not an object is not
// skipped: it becomes an item with default values.
template <typename Item>
QList<Item> ListOf(const QJsonValue& value, Item (*fromObject)(const QJsonObject&)) {
    QList<Item> items;
    for (const QJsonValue& item : value.toArray()) items.append(fromObject(item.toObject()));
    return items;
}

}  // namespace

QString ServiceStatusPath(const QString& runtimeFolder) { return runtimeFolder + QStringLiteral("/status.json"); }

QByteArray ServiceStatusDocument::ToJson() const {
    // An invalid summaryDay gives an empty text, which QDate::fromString turns back into an
    // invalid date.
    const QJsonObject notices{{QStringLiteral("channels"), ArrayOf(noticeChannels, &ChannelObject)},
                              {QStringLiteral("heartbeat_failure"), heartbeatFailure},
                              {QStringLiteral("daily_summary_day"), summaryDay.toString(Qt::ISODate)}};
    // The state is derived from problems and written for other readers; FromJson ignores it, since
    // State() works it out again from the problems it reads. QJsonObject sorts its keys, so the
    // order here is not the order in the file.
    const QJsonObject root{{QStringLiteral("running_since"), TimeText(runningSince)},
                           {QStringLiteral("pid"), pid},
                           {QStringLiteral("version"), version},
                           {QStringLiteral("state"), State()},
                           {QStringLiteral("transfers_on"), transfersOn},
                           {QStringLiteral("problems"), QJsonArray::fromStringList(problems)},
                           {QStringLiteral("stores"), ArrayOf(stores, &StoreObject)},
                           {QStringLiteral("given_up_since_start"), givenUpSinceStart},
                           {QStringLiteral("given_up_today"), givenUpToday},
                           {QStringLiteral("notices"), notices},
                           {QStringLiteral("backlog_as_of"), TimeText(backlogAsOf)},
                           {QStringLiteral("backlog"), ArrayOf(backlog, &BacklogObject)},
                           {QStringLiteral("last_verification"), VerificationValue(verification)},
                           {QStringLiteral("written"), TimeText(written)}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<ServiceStatusDocument> ServiceStatusDocument::FromJson(const QByteArray& json) {
    const QJsonDocument parsed = QJsonDocument::fromJson(json);
    if (!parsed.isObject()) return std::nullopt;
    const QJsonObject root = parsed.object();
    // A numeric pid is the one field required to accept the bytes: {"pid": 12} gives a document
    // with defaults elsewhere, while {"pid": "12"} gives null.
    if (!root.value(QStringLiteral("pid")).isDouble()) return std::nullopt;
    ServiceStatusDocument document;
    document.runningSince = TimeOf(root.value(QStringLiteral("running_since")));
    document.pid = root.value(QStringLiteral("pid")).toInteger();
    document.version = root.value(QStringLiteral("version")).toString();
    document.transfersOn = root.value(QStringLiteral("transfers_on")).toBool();
    for (const QJsonValue& problem : root.value(QStringLiteral("problems")).toArray())
        document.problems.append(problem.toString());
    document.stores = ListOf(root.value(QStringLiteral("stores")), &StoreOf);
    document.givenUpSinceStart = root.value(QStringLiteral("given_up_since_start")).toInteger();
    document.givenUpToday = root.value(QStringLiteral("given_up_today")).toInteger();
    const QJsonObject notices = root.value(QStringLiteral("notices")).toObject();
    document.noticeChannels = ListOf(notices.value(QStringLiteral("channels")), &ChannelOf);
    document.heartbeatFailure = notices.value(QStringLiteral("heartbeat_failure")).toString();
    document.summaryDay = QDate::fromString(notices.value(QStringLiteral("daily_summary_day")).toString(), Qt::ISODate);
    document.backlogAsOf = TimeOf(root.value(QStringLiteral("backlog_as_of")));
    document.backlog = ListOf(root.value(QStringLiteral("backlog")), &BacklogOf);
    document.verification = VerificationOf(root.value(QStringLiteral("last_verification")));
    document.written = TimeOf(root.value(QStringLiteral("written")));
    return document;
}

QString ServiceStatusDocument::WriteTo(const QString& path) const {
    // Every local account may read the status; a link planted under its name is replaced.
    SafeSaveFile file(path, 0644);
    const QByteArray json = ToJson();
    // The order matters: nothing is written unless the file opened, and commit is reached only
    // when every byte was taken, so a short write is never committed. The first step to fail ends
    // the chain and its error is returned after the path.
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        return path + QStringLiteral("：") + file.errorString();
    return {};
}

std::optional<ServiceStatusDocument> ServiceStatusDocument::ReadFrom(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // At most 1 MiB (1 << 20 = 1048576 bytes) is read, which bounds the memory used whatever lies
    // at the path. JSON cut off at that point does not parse, so the result is null.
    return FromJson(file.read(1 << 20));
}
