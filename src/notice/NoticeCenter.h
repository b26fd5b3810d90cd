#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <mutex>

#include "notice/DailySummary.h"
#include "notice/NoticeEvents.h"
#include "notice/NoticeMessage.h"
#include "notice/NoticeStatus.h"

inline const QString kHeartbeatKey = QStringLiteral("heartbeat");

class Clock;
class LogWriter;
class NoticeDelivery;
struct SetupSettings;

// Where the notices read what the program knows beyond the service's events; set by the
// program's wiring, empty in parts that have none.
struct NoticeSources {
    // The daily summary's figures of the business databases (the verification is added from
    // lastVerification); empty: no daily summary.
    DailySummary::Gather summaryFigures;
    // The verification that ended last, from its record; empty or nothing: none.
    std::function<std::optional<VerificationNote>()> lastVerification;
};

// The notices of one program (its window today, the service later): the channels of
// config.ini, their delivery thread and the events, rebuilt when the settings change. Every
// call returns at once; none waits for a channel. Any thread.
class NoticeCenter {
public:
    NoticeCenter(QString programFolder, const SetupSettings& setup, Clock& clock, const LogWriter* log,
                 std::function<NoticeIdentity()> identity);
    ~NoticeCenter();
    NoticeCenter(const NoticeCenter&) = delete;
    NoticeCenter& operator=(const NoticeCenter&) = delete;

    // Before Reload.
    void SetSources(NoticeSources sources);

    // Reads Notice_Cfg and starts the delivery (with what the backlog file kept); again after
    // a save of the settings: the old delivery stops first and leaves its queue in the file.
    void Reload();
    // Ends the delivery (what is queued is tried once more, the rest kept in the file).
    void Stop(int stopBoundMs = 10000);

    void RowGivenUp(const GivenUpRowNotice& row);
    void StoreFailed(const QString& storeName, bool backup, const QString& reason);
    void StoreSucceeded(const QString& storeName);
    void FolderAway(const QString& folderWord, const QString& folder);
    void FolderBack(const QString& folderWord);
    void DatabaseAway(const QString& accountSet, const QString& reason);
    void DatabaseBack(const QString& accountSet);
    void UpdateEnded(const QString& failure);
    // Tells a verification that ended since the last one told, when it found problems: from
    // the passes (a verification of the command line), and at once after the dialog's.
    void LookForVerification();
    // From the worker's passes: what is due by time, the daily summary, a verification that
    // ended, and the heartbeat (the worker is alive).
    void Poll();
    // The start is told, and whether the run before ended without its stop (a marker file in the
    // program folder, notices-running, stands while the program runs); the stop removes it.
    // Returns whether the run before ended without its stop.
    bool ProgramStarted();
    void ProgramStopped();

    // "time reason" of the channel's last failed attempt, empty when none (the 通知 tab);
    // kHeartbeatKey: of the heartbeat's last fetch.
    QString LastFailure(const QString& channelKey) const;
    int Pending(const QString& channelKey) const;
    QStringList ChannelKeys() const;
    // The channels, the last summary and the last verification, for the status.
    NoticeStatus Status() const;
    // Until no summary is being gathered and every queue is empty (the tests, the exit).
    bool WaitUntilEmpty(int boundMs);

    NoticeIdentity Identity() const { return identity_(); }

private:
    struct Running;
    std::shared_ptr<Running> Current() const;
    QString RunningMarkerPath() const;
    void LookForVerification(Running& running);
    SummaryFigures GatherSummary(const QDate& day, const std::atomic<bool>& stop) const;

    const QString programFolder_;
    const SetupSettings& setup_;
    Clock& clock_;
    const LogWriter* log_;
    std::function<NoticeIdentity()> identity_;
    NoticeSources sources_;
    mutable std::mutex mutex_;
    std::shared_ptr<Running> running_;
};
