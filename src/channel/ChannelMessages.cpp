/*
 * Builds the channel's messages and turns received events back into calls on a UiSink. The
 * ChannelEvent functions pack one sink call each into a JSON object through Event, which passes it
 * to ChannelMessage for the version and kind. On the receiving end ApplyEvent looks the event name
 * up in a table of lambdas that read the same keys and make the call. Names and keys thus come in
 * pairs: a change in a builder needs the same change in its applier, or the value arrives empty or
 * zero.
 */
#include "channel/ChannelMessages.h"

#include <QJsonValue>
#include <functional>
#include <initializer_list>
#include <map>
#include <utility>

#include "transfer/UiSink.h"

QJsonObject ChannelMessage(const QString& kind, QJsonObject fields) {
    // Inserted after the caller's fields, so a field named "v" or "kind" is overwritten here and
    // cannot reach the other end.
    fields.insert(QStringLiteral("v"), kChannelProtocolVersion);
    fields.insert(QStringLiteral("kind"), kind);
    return fields;
}

QJsonObject RefusedMessage(const QString& text) {
    return ChannelMessage(ChannelKind::kRefused, {{QStringLiteral("text"), text}});
}

QString VersionRefusalText(int windowVersion) {
    return QStringLiteral("窗口与服务的版本不一致（窗口协议版本%1，服务协议版本%2），请安装与服务相同的版本！")
        .arg(windowVersion)
        .arg(kChannelProtocolVersion);
}

QJsonObject AnswerMessage(qint64 id, const ChannelAnswer& answer) {
    // The request's own fields go in first; if one of them is called "id", "ok" or "text", the
    // value set below replaces it.
    QJsonObject fields = answer.fields;
    fields.insert(QStringLiteral("id"), id);
    fields.insert(QStringLiteral("ok"), answer.ok);
    fields.insert(QStringLiteral("text"), answer.text);
    return ChannelMessage(ChannelKind::kAnswer, fields);
}

ChannelAnswer AnswerOf(const QJsonObject& message) {
    ChannelAnswer answer;
    // A missing or non-boolean "ok" reads as false, so an incomplete answer counts as a failure.
    answer.ok = message.value(QStringLiteral("ok")).toBool();
    answer.text = message.value(QStringLiteral("text")).toString();
    answer.fields = message;
    // Takes the envelope off again, so that the fields hold just what the service put into its
    // answer before AnswerMessage added these five.
    for (const char* own : {"v", "kind", "id", "ok", "text"}) answer.fields.remove(QLatin1String(own));
    return answer;
}

namespace ChannelEvent {
namespace {
// The keys are Latin-1 literals. The name is inserted last and wins over a value with the key
// "event".
QJsonObject Event(const QString& name, std::initializer_list<std::pair<const char*, QJsonValue>> values = {}) {
    QJsonObject fields;
    for (const auto& [key, value] : values) fields.insert(QLatin1String(key), value);
    fields.insert(QStringLiteral("event"), name);
    return ChannelMessage(ChannelKind::kEvent, fields);
}
}  // namespace

QJsonObject Entry(const ListEntry& e) {
    // The entry's kind travels as "entryKind" because ChannelMessage writes the message's own kind
    // under "kind" and would overwrite it. Enums cross as their integer values, so both ends must
    // number them alike.
    return Event(QStringLiteral("entry"), {{"entryKind", static_cast<int>(e.kind)},
                                           {"image", e.imageIndex},
                                           {"status", e.status},
                                           {"category", e.category},
                                           {"time", e.time},
                                           {"accountSet", e.accountSet},
                                           {"customName", e.customName},
                                           {"fileName", e.fileName},
                                           {"text", e.text}});
}
QJsonObject StoreCaption(const QString& caption) { return Event(QStringLiteral("caption"), {{"text", caption}}); }
QJsonObject Progress(ProgressOp operation, int fileCount) {
    return Event(QStringLiteral("progress"), {{"op", static_cast<int>(operation)}, {"count", fileCount}});
}
QJsonObject PartProgress(const PartProgressView& view) {
    // Positions as text: a JSON number holds only 53 bits exactly.
    return Event(QStringLiteral("part"), {{"counter", view.counter},
                                          {"position", QString::number(view.position)},
                                          {"maximum", QString::number(view.maximum)},
                                          {"speed", view.speed}});
}
QJsonObject StatusPanels(const QString& accountPanel, const QString& statusPanel) {
    return Event(QStringLiteral("panels"), {{"account", accountPanel}, {"status", statusPanel}});
}
QJsonObject StatusPanel(const QString& statusPanel) {
    return Event(QStringLiteral("panel3"), {{"status", statusPanel}});
}
QJsonObject Switch(const QString& caption, int imageIndex) {
    return Event(QStringLiteral("switch"), {{"caption", caption}, {"image", imageIndex}});
}
QJsonObject ShowWait(const QString& text) { return Event(QStringLiteral("wait"), {{"text", text}}); }
// Carries no fields; the event name alone tells the window to take the overlay away.
QJsonObject HideWait() { return Event(QStringLiteral("unwait")); }
QJsonObject Info(const QString& text) { return Event(QStringLiteral("info"), {{"text", text}}); }
QJsonObject TrayNotice(const QString& title, const QString& text) {
    return Event(QStringLiteral("notice"), {{"title", title}, {"text", text}});
}
QJsonObject GivenUp(const QString& text, const QString& hint) {
    return Event(QStringLiteral("givenUp"), {{"text", text}, {"hint", hint}});
}
}  // namespace ChannelEvent

namespace {
using Applier = std::function<void(const QJsonObject&, UiSink&)>;

// A key that is absent or holds another JSON type gives an empty string, and 0 in Int below, so an
// event with missing fields is still applied, with defaults in the gaps.
QString Text(const QJsonObject& e, const char* key) { return e.value(QLatin1String(key)).toString(); }
int Int(const QJsonObject& e, const char* key) { return e.value(QLatin1String(key)).toInt(); }

const std::map<QString, Applier>& Appliers() {
    // Built once, on the first call, and only read afterwards, so several threads may look events
    // up at the same time.
    static const std::map<QString, Applier> appliers = {
        {QStringLiteral("entry"),
         [](const QJsonObject& e, UiSink& sink) {
             ListEntry entry;
             entry.kind = static_cast<EntryKind>(Int(e, "entryKind"));
             entry.imageIndex = Int(e, "image");
             entry.status = Text(e, "status");
             entry.category = Text(e, "category");
             entry.time = Text(e, "time");
             entry.accountSet = Text(e, "accountSet");
             entry.customName = Text(e, "customName");
             entry.fileName = Text(e, "fileName");
             entry.text = Text(e, "text");
             sink.AddListEntry(entry);
         }},
        {QStringLiteral("caption"), [](const QJsonObject& e, UiSink& sink) { sink.SetStoreCaption(Text(e, "text")); }},
        {QStringLiteral("progress"),
         [](const QJsonObject& e, UiSink& sink) {
             sink.ProgressPanel(static_cast<ProgressOp>(Int(e, "op")), Int(e, "count"));
         }},
        {QStringLiteral("part"),
         [](const QJsonObject& e, UiSink& sink) {
             PartProgressView view;
             view.counter = Text(e, "counter");
             // Undoes the QString::number of PartProgress; text that is not a number gives 0.
             view.position = Text(e, "position").toLongLong();
             view.maximum = Text(e, "maximum").toLongLong();
             view.speed = Text(e, "speed");
             sink.ShowPartProgress(view);
         }},
        {QStringLiteral("panels"),
         [](const QJsonObject& e, UiSink& sink) { sink.SetStatusPanels(Text(e, "account"), Text(e, "status")); }},
        {QStringLiteral("panel3"), [](const QJsonObject& e, UiSink& sink) { sink.SetStatusPanel(Text(e, "status")); }},
        {QStringLiteral("switch"),
         [](const QJsonObject& e, UiSink& sink) { sink.SetServiceSwitch(Text(e, "caption"), Int(e, "image")); }},
        {QStringLiteral("wait"), [](const QJsonObject& e, UiSink& sink) { sink.ShowWait(Text(e, "text")); }},
        {QStringLiteral("unwait"), [](const QJsonObject&, UiSink& sink) { sink.HideWait(); }},
        {QStringLiteral("info"), [](const QJsonObject& e, UiSink& sink) { sink.ShowInfo(Text(e, "text")); }},
        {QStringLiteral("notice"),
         [](const QJsonObject& e, UiSink& sink) { sink.ShowTrayNotice(Text(e, "title"), Text(e, "text")); }},
        {QStringLiteral("givenUp"),
         [](const QJsonObject& e, UiSink& sink) { sink.SetGivenUpPanel(Text(e, "text"), Text(e, "hint")); }},
    };
    return appliers;
}
}  // namespace

bool ApplyEvent(const QJsonObject& event, UiSink& sink) {
    // An event without a name finds no entry either and returns false, which leaves the caller
    // free to offer the event to someone other than the sink.
    const auto found = Appliers().find(event.value(QStringLiteral("event")).toString());
    if (found == Appliers().end()) return false;
    found->second(event, sink);
    return true;
}
