#pragma once

#include <QJsonObject>
#include <QString>

#include "channel/ChannelMessages.h"

// The requests a window may make of the service, by name, and their answers. The service
// implements them over its own transfer service; the channel only carries them.
namespace ServiceRequest {
// {on: bool} — transfers on or off; the choice is kept for the service's next start.
inline const QString kSwitch = QStringLiteral("switch");
// {} — answered with {sets: [{id, name}]}, the account sets in use.
inline const QString kAccountSets = QStringLiteral("accountSets");
// {sysinfoid, backup: bool, failedOnly: bool} — the reset's outcome text; refused while the
// transfers run.
inline const QString kResetRows = QStringLiteral("resetRows");

// The database login. {} — answered with {server, database, user, passwordSet: bool,
// product: int (-1 when none was chosen)}: the saved login, never its password.
inline const QString kDbLogin = QStringLiteral("dbLogin");
// {server, database, user, password, product} — tested with the typed login, then saved and
// the service logs in with it at once; an empty password keeps the saved one. Refused while
// the transfers run; not ok with the text the dialog shows when the login does not work.
inline const QString kDbConnect = QStringLiteral("dbConnect");

// The computer's clock, set by the service with its own right to. {stepConfirmed: bool} —
// answered with the text to show ("刷新成功！", "刷新失败！"), or, when the clock would move
// further than the bound and the step was not confirmed, with {question} and nothing set:
// asked again with stepConfirmed true once the user agreed.
inline const QString kClockRefresh = QStringLiteral("clockRefresh");

// 在线升级. {} — the service asks the update server: answered with {status (UpdateCheck's),
// version, title, content, message (replaces the dialog's own when set), install (set where
// the package manager installs the new release: how to, and the dialog offers no download)}.
inline const QString kUpdateCheck = QStringLiteral("updateCheck");
// {} — where the service downloads its upgrader itself (Windows): the download starts on a
// thread of the service, answered at once; refused where the package manager installs.
inline const QString kUpdateDownload = QStringLiteral("updateDownload");
// {} — the download so far: {downloading: bool, length, count, ended: bool, outcome (empty
// when the upgrader was verified; else why not)}.
inline const QString kUpdateProgress = QStringLiteral("updateProgress");
// {} — starts exactly the bytes the download verified; the upgrader stops the service,
// replaces the program and starts it again.
inline const QString kUpdateApply = QStringLiteral("updateApply");
}  // namespace ServiceRequest

class ServiceRequests {
public:
    virtual ~ServiceRequests() = default;
    // Runs the request `name` with its fields (on the asking window's own thread of the
    // server; requests of two windows may run at once). A name it does not know is answered
    // not ok.
    virtual ChannelAnswer Handle(const QString& name, const QJsonObject& fields) = 0;
};

// The answer to a request nobody knows.
inline ChannelAnswer UnknownRequestAnswer(const QString& name) {
    return {false, QStringLiteral("服务不认识此请求：%1").arg(name), {}};
}
