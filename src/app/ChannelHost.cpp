/*
 * Opens the service's channel to its windows and answers what they ask. ChannelHost owns the
 * listening server and passes its Serve calls on to Requests, which keeps pointers to the objects
 * handed over and answers "not ready" where a needed one is missing. Most requests run in turn
 * under one mutex; the clock and update requests go past it through atomic pointers. Stopping goes
 * from the outside in: first the server, then the background jobs, then the pointers.
 */
#include "app/ChannelHost.h"
#include "app/ChannelSecretRequests.h"
#include "app/ChannelStorageRequests.h"

#include <QJsonArray>
#include <mutex>

#include "app/ChannelClockRequests.h"
#include "app/ChannelLoginRequests.h"
#include "app/ChannelRestoreRequests.h"
#include "app/ChannelUpdateRequests.h"
#include "app/ChannelVerifyRequests.h"
#include "base/ProcessValues.h"
#include "channel/ChannelFrames.h"
#include "channel/ChannelMessages.h"
#include "channel/ChannelServer.h"
#include "config/SetupSettings.h"
#include "config/TransfersChoice.h"
#include "db/AccountSetChoices.h"
#include "db/ConnectionPool.h"
#include "db/DataModule.h"
#include "db/PicFileQueue.h"
#include "platform/local_channel.h"
#include "service/TransferService.h"
#include "transfer/SilentSink.h"

// The requests over the transfer service, run one at a time: two windows pressing the switch
// at once are served in turn, as two presses of one window would be.
class ChannelHost::Requests final : public ServiceRequests {
public:
    void Serve(TransferService& service, const QString& programFolder) {
        std::lock_guard lock(mutex_);
        service_ = &service;
        programFolder_ = programFolder;
    }
    void ServeDatabases(ProcessValues& values, const SetupSettings& setup, DataModule& data) {
        std::lock_guard lock(mutex_);
        values_ = &values;
        setup_ = &setup;
        data_ = &data;
    }
    void ServeLogins(ChannelLoginRequests& logins) {
        std::lock_guard lock(mutex_);
        logins_ = &logins;
    }
    // The mutex is not recursive, so `work` must not call a method here that locks it, such as
    // Serve or Handle: the thread would wait for itself.
    void Exclusive(const std::function<void()>& work) {
        std::lock_guard lock(mutex_);
        work();
    }
    // The first holder gets a copy and the second the original, so the move has to stay last.
    void SetBroadcast(std::function<void(const QJsonObject&)> broadcast) {
        verifications_.SetBroadcast(broadcast);
        restores_.SetBroadcast(std::move(broadcast));
    }
    void ServeStorage(const ProcessValues& values, const SetupSettings& setup, const LogWriter& log,
                      NoticeCenter* notices, UiSink& sink) {
        std::lock_guard lock(mutex_);
        storage_.Serve(values, setup, log, notices, sink);
    }
    void ServeSecretMove(const QString& programFolder, const QString& profileDefName, const LogWriter& log,
                         DataModule& data) {
        std::lock_guard lock(mutex_);
        secrets_.Serve(programFolder, profileDefName, log, data);
    }
    // The jobs are ended before service_ is cleared and without mutex_ held: a restore still adds
    // its closing entry through the service, and Stop waits for its thread. values_ and setup_
    // keep their old addresses afterwards, so data_ is the pointer that tells whether the
    // databases are served.
    void Leave() {
        verifications_.Stop();
        restores_.Stop();
        std::lock_guard lock(mutex_);
        storage_.Stop();
        service_ = nullptr;
        data_ = nullptr;
        logins_ = nullptr;
        clock_.store(nullptr);
        updates_.store(nullptr);
    }

    void ServeClock(ChannelClockRequests& clock) { clock_.store(&clock); }
    void ServeUpdates(ChannelUpdateRequests& updates) { updates_.store(&updates); }

    ChannelAnswer Handle(const QString& name, const QJsonObject& fields) override {
        // Answered before the lock is taken, so that a slow time server holds up neither the
        // switch nor another window's dialogs.
        if (ChannelClockRequests::Handles(name)) return clock_.load() ? clock_.load()->Handle(fields) : NotReady();
        if (ChannelUpdateRequests::Handles(name)) return updates_.load() ? updates_.load()->Handle(name) : NotReady();
        std::lock_guard lock(mutex_);
        // Pooled connections a request opened close with it, not at the end of the window's thread.
        const ThreadConnectionsRelease release;
        if (name == ServiceRequest::kSwitch) {
            if (!service_) return NotReady();
            return Switch(fields.value(QStringLiteral("on")).toBool());
        }
        if (name == ServiceRequest::kAccountSets) {
            if (!data_) return NotReady();
            return AccountSets();
        }
        if (name == ServiceRequest::kResetRows) {
            if (!data_) return NotReady();
            return Reset(fields);
        }
        // One check of data_ is enough for values_ and setup_ too, since ServeDatabases sets all
        // three under one lock.
        if (ChannelVerifyRequests::Knows(name))
            return data_ ? verifications_.Handle(name, fields, ForVerifications()) : NotReady();
        if (ChannelRestoreRequests::Knows(name))
            return data_ ? restores_.Handle(name, fields, ForRestores()) : NotReady();
        // service_ goes along as it is, null included, when Serve has not run yet or Leave has.
        if (ChannelStorageRequests::Handles(name)) return storage_.Handle(name, fields, service_);
        if (ChannelSecretRequests::Handles(name)) return secrets_.Handle(name, fields, service_);
        // Busy is worked out under the same lock as the switch request, so no window can turn the
        // transfers on between this check and the change of the login.
        if (ChannelLoginRequests::Handles(name)) return logins_ ? logins_->Handle(name, fields, Busy()) : NotReady();
        return UnknownRequestAnswer(name);
    }

private:
    static ChannelAnswer NotReady() { return {false, QStringLiteral("服务尚未就绪，请稍候再试！"), {}}; }

    VerifyServing ForVerifications() {
        // Copied into a local so that the callback holds the pointer itself and does not read
        // service_ later, outside the lock.
        TransferService* service = service_;
        return {data_->Pool(), *setup_, values_->programFolder, values_->connectionDefPrefix,
                [service](EntryKind kind, const QString& text) {
                    if (service) service->Status().StatusEntry(kind, text, EntryContext{});
                }};
    }

    RestoreServing ForRestores() {
        // A restore calls its callback from its own thread, where mutex_ is not held; hence the
        // copied pointer instead of a look at service_. It stays usable because Leave waits for
        // the restore before the service may go.
        TransferService* service = service_;
        return {data_->Pool(),
                *setup_,
                values_->programFolder,
                values_->connectionDefPrefix,
                service ? service->BandwidthBudgetInUse() : nullptr,
                [service](EntryKind kind, const QString& text) {
                    if (service) service->Status().StatusEntry(kind, text, EntryContext{});
                }};
    }

    ChannelAnswer AccountSets() {
        QJsonArray sets;
        for (const AccountSetChoice& choice : ReadAccountSetChoices(values_->db, OdbcOptions::From(*setup_)))
            sets.append(
                QJsonObject{{QStringLiteral("id"), choice.sysinfoid}, {QStringLiteral("name"), choice.accountname}});
        return {true, QString(), {{QStringLiteral("sets"), sets}}};
    }

    // What keeps the databases' settings from changing now, whatever the window believed when
    // it opened its dialog; empty when nothing does.
    QString Busy() const {
        if (service_ && service_->Running()) return QStringLiteral("当前已开启服务，请先停止服务！");
        if (service_ && service_->WorkerStillEnding()) return QStringLiteral("传输线程尚未结束，请稍候再试！");
        return {};
    }

    // Whether the transfers run is asked again here, because a window's own view may be out of
    // date. The definition is the prefix followed by the id: sysinfoid 3 gives the prefix with "3"
    // appended, and a missing id counts as 0. Missing `backup` and `failedOnly` flags count as
    // false.
    ChannelAnswer Reset(const QJsonObject& fields) {
        if (const QString busy = Busy(); !busy.isEmpty()) return {false, busy, {}};
        const QString definition =
            values_->connectionDefPrefix + QString::number(fields.value(QStringLiteral("sysinfoid")).toInt());
        return {true,
                ResetRows(data_->Pool(), definition, fields.value(QStringLiteral("backup")).toBool(),
                          fields.value(QStringLiteral("failedOnly")).toBool()),
                {}};
    }

    // Handle has already made sure that service_ is set. Only switching on is held back by a
    // running probe; switching off goes through at any time.
    ChannelAnswer Switch(bool on) {
        // A verification shares config.ini and the stores with the transfers: they wait for it.
        if (on && storage_.Probing()) return {false, ChannelStorageRequests::kProbingText, {}};
        // Kept first: a choice that cannot be kept is not made at all.
        SaveTransfersOn(programFolder_, on);
        service_->SetRunning(on);
        service_->UpdateService();
        return {true, QString(), {}};
    }

    // Guards the plain pointers and the program folder below. restores_ has a lock of its own
    // besides, because its job thread works while this one is free.
    std::mutex mutex_;
    // None of these pointers is owned: they are null until the matching Serve call, and the
    // objects must live until Leave.
    TransferService* service_ = nullptr;
    QString programFolder_;
    ProcessValues* values_ = nullptr;
    const SetupSettings* setup_ = nullptr;
    DataModule* data_ = nullptr;
    ChannelVerifyRequests verifications_;
    ChannelRestoreRequests restores_;
    ChannelStorageRequests storage_;
    ChannelSecretRequests secrets_;
    ChannelLoginRequests* logins_ = nullptr;
    // These two need none of the above: they run beside the other requests.
    std::atomic<ChannelClockRequests*> clock_{nullptr};
    // Atomic because Handle reads them without mutex_.
    std::atomic<ChannelUpdateRequests*> updates_{nullptr};
};

// The group name takes the place of %1: for "yingce-helper" the text speaks of 组yingce-helper.
QString ChannelHost::AccessRefusalText(const std::string& groupName) {
    return QStringLiteral("本账户不是组%1的成员，无权连接服务！请管理员将本账户加入该组，重新登录后再试。")
        .arg(QString::fromStdString(groupName));
}

// A channel that cannot be opened does not throw: error_ is filled, server_ stays null, and the
// Serve calls and Sink still work, so the service can go on without windows.
ChannelHost::ChannelHost(const std::string& address, const std::string& groupName,
                         std::function<void(const QString&)> log)
    : requests_(std::make_unique<Requests>()), silent_(std::make_unique<SilentSink>()) {
    platform::ChannelAccess access;
    access.groupName = groupName;
    // Encoded as a complete frame beforehand, so the platform layer can send the refusal as plain
    // bytes without knowing the message format.
    access.refusalBytes = EncodeFrame(RefusedMessage(AccessRefusalText(groupName))).toStdString();
    access.onRefused = [log](const std::string& why) {
        log(QStringLiteral("拒绝了窗口的连接：%1").arg(QString::fromStdString(why)));
    };
    std::string error;
    auto listener = platform::ListenOnChannel(address, access, error);
    if (!listener) {
        error_ = QStringLiteral("窗口的连接通道无法打开：%1").arg(QString::fromStdString(error));
        log(error_);
        return;
    }
    server_ = std::make_unique<ChannelServer>(std::move(listener), *requests_, log);
    // Setting this after the server exists loses no restore event: restores are refused until
    // ServeDatabases has been called. The raw pointer holds because Stop ends the restore job
    // before server_ is destroyed.
    requests_->SetBroadcast([server = server_.get()](const QJsonObject& event) { server->SendEvent(event); });
}

ChannelHost::~ChannelHost() { Stop(); }

// The reference stays valid for the host's whole life, even after Stop, since server_ is set in
// the constructor only and never reset.
UiSink& ChannelHost::Sink() { return server_ ? server_->Sink() : *silent_; }

void ChannelHost::Serve(TransferService& service, const QString& programFolder) {
    requests_->Serve(service, programFolder);
}

void ChannelHost::ServeDatabases(ProcessValues& values, const SetupSettings& setup, DataModule& data) {
    requests_->ServeDatabases(values, setup, data);
}

void ChannelHost::ServeStorage(const ProcessValues& values, const SetupSettings& setup, const LogWriter& log,
                               NoticeCenter* notices) {
    requests_->ServeStorage(values, setup, log, notices, Sink());
}

void ChannelHost::ServeSecretMove(const QString& programFolder, const QString& profileDefName, const LogWriter& log,
                                  DataModule& data) {
    requests_->ServeSecretMove(programFolder, profileDefName, log, data);
}

void ChannelHost::ServeLogins(ChannelLoginRequests& logins) { requests_->ServeLogins(logins); }

void ChannelHost::ServeClock(ChannelClockRequests& clock) { requests_->ServeClock(clock); }

void ChannelHost::ServeUpdates(ChannelUpdateRequests& updates) { requests_->ServeUpdates(updates); }

void ChannelHost::Exclusive(const std::function<void()>& work) { requests_->Exclusive(work); }

// The server goes first, so that windows are cut off before Leave takes away what their requests
// use. The destructor calls this again after an explicit Stop, so both steps have to bear a second
// call.
void ChannelHost::Stop() {
    if (server_) server_->Stop();
    requests_->Leave();
}
