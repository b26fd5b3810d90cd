#pragma once

#include <QDateTime>
#include <QString>
#include <atomic>
#include <memory>

#include "app/ChannelClockRequests.h"
#include "app/ChannelHost.h"
#include "app/ChannelLoginRequests.h"
#include "app/ChannelUpdateRequests.h"
#include "app/HeadlessSink.h"
#include "app/NoticeServiceObserver.h"
#include "app/ServiceHealth.h"
#include "app/ServiceRole.h"
#include "app/StatusSnapshot.h"
#include "app/StoreTable.h"
#include "base/BandwidthBudget.h"
#include "base/ProcessValues.h"
#include "config/SetupSettings.h"
#include "logs/LogWriter.h"
#include "notice/NoticeCenter.h"
#include "transfer/UiSinkFanOut.h"

class Clock;
class DataModule;
class TransferService;

// One run of the service role, from its start to its stop: the installation's values, the
// notices, the database login, the transfer service with its drivers, and the status file.
class ServiceSession {
public:
    ServiceSession(const ServicePlaces& places, Clock& clock);
    ~ServiceSession();
    ServiceSession(const ServiceSession&) = delete;
    ServiceSession& operator=(const ServiceSession&) = delete;

    // The start is told (the notices, the system's log) and the status file written.
    void Begin();
    // One attempt with the saved login; false (told and in the status) when it does not work.
    bool Login();
    // A window saved a new login: the service logs in with it now rather than at the next retry.
    bool LoginAsked() const { return loginAsked_.load(); }
    // Logs in again with the saved login when a window asked for it (while no request runs and
    // the transfers are off).
    void LoginIfAsked();
    // The transfer service with the stores, switched on unless the last choice was off.
    void StartTransfers();
    // Writes the status file when something changed, or at least every 30 s of the clock.
    void KeepStatus();
    // The exit: the transfers stopped within the exit bound, the notices told, the status
    // file removed. Returns what still runs after the bound (empty: nothing).
    QString End();

    TransferService* Service() const { return service_.get(); }
    ServiceHealth& Health() { return health_; }
    // What the status file says now.
    StatusParts StatusSnapshot();

private:
    void OpenData();
    void MoveSecrets();
    void Told(const QString& text);
    void WriteStatus();
    bool Serving() const;
    QString LoginProblem(const std::exception& error) const;

    ServicePlaces places_;
    Clock& clock_;
    ProcessValues values_;
    SetupSettings setup_;
    LogWriter log_;
    HeadlessSink sink_;
    ChannelHost channel_;                // the windows attach from the start, while the login is still tried
    ChannelClockRequests clockRefresh_;  // the windows' 刷新电脑时间, with the service's right
    ChannelLoginRequests logins_;        // their database dialog, as soon as the profile database opens
    std::atomic<bool> loginAsked_{false};
    ChannelUpdateRequests updates_;  // once the data module has named the update addresses
    UiSinkFanOut sinks_;             // the service's own sink and the attached windows'
    BandwidthBudget bandwidth_;      // one budget for every transfer of the service; outlives it
    NoticeCenter notices_;
    NoticeServiceObserver noticeObserver_;
    ServiceHealth health_;
    QDateTime since_;
    std::unique_ptr<DataModule> data_;
    StoreDrivers drivers_;
    std::unique_ptr<TransferService> service_;
    quint64 statusChanges_ = ~quint64{0};
    bool statusRunning_ = false;
    bool statusServing_ = false;
    qint64 statusWrittenMs_ = 0;
    QString statusProblem_;
};
