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

// The verification of backups, run by the service one at a time. A request's verification
// is {accountSets: [{id, name}], stores: [{kind, name}], contentPercent, restart}; the report
// is always the service's own.
// {} — answered with {stores: [kind]}, the stores its config.ini enables and has ready.
inline const QString kVerifyStores = QStringLiteral("verifyStores");
// {request} — answered with {rows} when a stopped verification of this scope goes on, else {}.
inline const QString kVerifyResumable = QStringLiteral("verifyResumable");
// {request} — answered with {job}, the number its events carry:
// {event: "verifyProgress", job, progress: {accountSet, done, total, perSecond, findings}}
// and at the end {event: "verifyEnd", job, outcome: {end, failure, report, resumed, tally}};
// refused while another runs.
inline const QString kVerifyStart = QStringLiteral("verifyStart");
// {job} — asks it to stop; its end follows as an event.
inline const QString kVerifyStop = QStringLiteral("verifyStop");
// {job} — answered with {running, progress?, outcome?}: how it stands (for a window that
// attached again).
inline const QString kVerifyState = QStringLiteral("verifyState");
// {job} — answered with {lines: [text], omitted}, the rows of its report.
inline const QString kVerifyReport = QStringLiteral("verifyReport");
// {accountSets, rows: [[accountSetId, rowId, missing, differs, fileName]]} — the rows made
// pending again; answered with {rows, failures: [text]}.
inline const QString kVerifyRequeue = QStringLiteral("verifyRequeue");

// The restore of chosen pictures: a search, the stores asked about what it found, the restore
// of some of its rows; the service runs one of them at a time and keeps the rows of its latest
// searches (each by its job's number, the list). Their events:
// {event: "restoreProgress", job, progress: {done, total, bytes, current}} and at the end
// {event: "restoreEnd", job, end: {...}} as each request below says.
// {} — answered with {stores: [kind], folders: [text]}: the ready stores and the folders a
// restore may write into (the backup folder, the restore folder).
inline const QString kRestorePlaces = QStringLiteral("restorePlaces");
// {query: {accountSets, text, from, to, missingOnly}} — answered with {job}; its end
// {found, failures: [text]}.
inline const QString kRestoreSearch = QStringLiteral("restoreSearch");
// {list, from} — answered with {rows: [row], total}: a page of the list's rows.
inline const QString kRestoreRows = QStringLiteral("restoreRows");
// {list} — the ready stores asked about the list's rows; answered with {job}; its end
// {stopped}, and the list's rows then carry the holdings.
inline const QString kRestoreCheck = QStringLiteral("restoreCheck");
// {list, rows: [index], from: kind or -1, target} — answered with {job}; its end
// {summary, allRestored, report}.
inline const QString kRestoreStart = QStringLiteral("restoreStart");
// {job} — asks it to stop.
inline const QString kRestoreStop = QStringLiteral("restoreStop");
// {job} — answered with {running, progress?, end?}.
inline const QString kRestoreState = QStringLiteral("restoreState");
// {job} — answered with {lines: [text], omitted}, the rows of the restore's report.
inline const QString kRestoreReport = QStringLiteral("restoreReport");

// The storage dialog (图文配置 with its tabs 通知 and 传输限速). Settings travel as objects of
// the config.ini keys (the dialog's keys; Notice_Cfg's); a stored secret never reaches a
// window, and an empty secret sent by a window keeps the stored one.
// {} — answered with {settings, notices (both without secrets), kept: [{section, key}] (secrets
// set), retype: [{section, key}] (secrets the service cannot open), productCode, customer}.
inline const QString kStorageSettings = QStringLiteral("storageSettings");
// {settings, notices} — written under the file's lock, then the service and its notices take
// them; refused while the transfers run.
inline const QString kSaveStorage = QStringLiteral("saveStorage");
// {store: 0 netdisk, 1 FTP, 2 DingTalk, backup: bool, settings} — a probe of the store
// on a thread of the service, its caption and progress told to every window; answered at once
// with {job}. Refused while the transfers run and while another job of the dialog runs.
inline const QString kProbeStore = QStringLiteral("verifyStore");
// {channel, notices} — 发送测试通知 of one channel, on a thread of the service; {job}.
inline const QString kTestNotice = QStringLiteral("testNotice");
// {job} — {done: bool, text}: the job's result once it has ended.
inline const QString kStorageJob = QStringLiteral("storageJob");

// Secrets a logged-on user saved in the user's own scope, moved into the service's by that
// user's window when it attaches.
// {} — answered with {secrets: [{section, key, stored}]}: the protected values the service
// cannot open (config.ini's, and [DBConfig] PWD of the saved login), never a clear value.
inline const QString kLockedSecrets = QStringLiteral("lockedSecrets");
// {secrets: [{section, key, stored, plain}]} — those the window opened, in the clear; stored in
// the service's scope. Answered with {retype: [{section, key}]}: still to be typed again.
inline const QString kMoveSecrets = QStringLiteral("moveSecrets");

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
