/*
 * Begin starts Run on a worker thread, which makes up to two requests, the list and then the move,
 * and shows at most one box. running_ admits one attempt at a time; done_ ends the attempts once
 * the list has been answered.
 */
#include "ui/attached/AttachedSecretMove.h"

#include <QJsonArray>

#include "channel/ChannelClient.h"
#include "channel/ServiceRequests.h"
#include "config/DialogSettingsJson.h"
#include "config/SecretMove.h"
#include "transfer/UiSink.h"

namespace {

QList<LockedSecret> LockedOf(const ChannelAnswer& answer) {
    QList<LockedSecret> locked;
    for (const QJsonValue& value : answer.fields.value(QStringLiteral("secrets")).toArray()) {
        locked.append({{value[QStringLiteral("section")].toString(), value[QStringLiteral("key")].toString()},
                       value[QStringLiteral("stored")].toString()});
    }
    return locked;
}

QJsonArray OpenedJson(const QList<OpenedSecret>& opened) {
    QJsonArray json;
    for (const OpenedSecret& entry : opened) {
        json.append(QJsonObject{{QStringLiteral("section"), entry.name.section},
                                {QStringLiteral("key"), entry.name.key},
                                {QStringLiteral("stored"), entry.stored},
                                {QStringLiteral("plain"), entry.plain}});
    }
    return json;
}

}  // namespace

AttachedSecretMove::~AttachedSecretMove() {
    // Destroying a thread that is still joinable ends the process; the wait may last until a
    // running request returns.
    if (thread_.joinable()) thread_.join();
}

void AttachedSecretMove::Begin() {
    // exchange claims the attempt in one step, so of two calls at once only one goes on.
    if (done_ || running_.exchange(true)) return;
    if (thread_.joinable()) thread_.join();  // an earlier attempt, ended
    thread_ = std::thread([this] {
        Run();
        running_ = false;
    });
}

void AttachedSecretMove::Run() {
    const ChannelAnswer listed = client_.Request(ServiceRequest::kLockedSecrets, {}, kRequestBoundMs);
    if (!listed.ok) return;  // a service not ready, or gone again: nothing was lost
    // Set before the move, so a failed move is told to the user but not tried again by this
    // object.
    done_ = true;
    const QList<LockedSecret> locked = LockedOf(listed);
    if (locked.isEmpty()) return;
    const ChannelAnswer moved =
        client_.Request(ServiceRequest::kMoveSecrets,
                        {{QStringLiteral("secrets"), OpenedJson(OpenWithUserScope(locked))}}, kRequestBoundMs);
    const QString text = moved.ok
                             ? RetypeText(SettingNamesFromJson(moved.fields.value(QStringLiteral("retype")).toArray()))
                             : QStringLiteral("已保存的密码未能迁移到服务：") + moved.text;
    if (text.isEmpty()) return;
    // An exception leaving a thread's function would end the process.
    try {
        window_.ShowInfo(text);
    } catch (...) {
        // The window is closing: nobody is left to tell.
    }
}
