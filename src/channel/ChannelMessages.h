#pragma once

#include <QJsonObject>
#include <QString>

class UiSink;
struct ListEntry;
struct PartProgressView;
enum class ProgressOp;

// The messages of the channel: each frame one JSON object with the protocol version "v",
// its "kind" and the kind's fields.
//
//   window  -> service: hello (first, alone), request {id, name, ...}
//   service -> window : welcome, refused {text} (then the connection closes),
//                       event {event, ...} (what the service's UI sink is told),
//                       answer {id, ok, text, ...}
constexpr int kChannelProtocolVersion = 1;

namespace ChannelKind {
inline const QString kHello = QStringLiteral("hello");
inline const QString kWelcome = QStringLiteral("welcome");
inline const QString kRefused = QStringLiteral("refused");
inline const QString kEvent = QStringLiteral("event");
inline const QString kRequest = QStringLiteral("request");
inline const QString kAnswer = QStringLiteral("answer");
}  // namespace ChannelKind

// A message of `kind` with the version and the given fields.
QJsonObject ChannelMessage(const QString& kind, QJsonObject fields = {});
QJsonObject RefusedMessage(const QString& text);

// What the window shows when the service speaks another version of the protocol.
QString VersionRefusalText(int windowVersion);

// The answer to a request: whether it was done, the text to show and fields of its own.
struct ChannelAnswer {
    bool ok = false;
    QString text;
    QJsonObject fields;
};
QJsonObject AnswerMessage(qint64 id, const ChannelAnswer& answer);
ChannelAnswer AnswerOf(const QJsonObject& message);

// The UI sink's calls as events, and back.
namespace ChannelEvent {
QJsonObject Entry(const ListEntry& entry);
QJsonObject StoreCaption(const QString& caption);
QJsonObject Progress(ProgressOp operation, int fileCount);
QJsonObject PartProgress(const PartProgressView& view);
QJsonObject StatusPanels(const QString& accountPanel, const QString& statusPanel);
QJsonObject StatusPanel(const QString& statusPanel);
QJsonObject Switch(const QString& caption, int imageIndex);
QJsonObject ShowWait(const QString& text);
QJsonObject HideWait();
QJsonObject Info(const QString& text);
QJsonObject TrayNotice(const QString& title, const QString& text);
QJsonObject GivenUp(const QString& text, const QString& hint);
}  // namespace ChannelEvent

// Calls the sink as the event says; false (nothing called) for an event it does not know.
bool ApplyEvent(const QJsonObject& event, UiSink& sink);
