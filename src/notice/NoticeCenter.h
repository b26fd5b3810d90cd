#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <mutex>

#include "notice/NoticeEvents.h"
#include "notice/NoticeMessage.h"

inline const QString kHeartbeatKey = QStringLiteral("heartbeat");

class Clock;
class LogWriter;
class NoticeDelivery;
struct SetupSettings;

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
    // From the worker's passes: what is due by time, and the heartbeat (the worker is alive).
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
    bool WaitUntilEmpty(int boundMs);

    NoticeIdentity Identity() const { return identity_(); }

private:
    struct Running;
    std::shared_ptr<Running> Current() const;
    QString RunningMarkerPath() const;

    const QString programFolder_;
    const SetupSettings& setup_;
    Clock& clock_;
    const LogWriter* log_;
    std::function<NoticeIdentity()> identity_;
    mutable std::mutex mutex_;
    std::shared_ptr<Running> running_;
};
