#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "channel/ServiceRequests.h"

class ChannelClockRequests;
class ChannelLoginRequests;
class ChannelServer;
class ChannelUpdateRequests;
class DataModule;
class LogWriter;
class NoticeCenter;
class ProcessValues;
struct SetupSettings;
class TransferService;
class UiSink;

// What the service offers its windows: the attach channel at `address` for the members of
// `groupName`, its UI sink (to be set beside the service's own sink, so it exists before the
// transfer service that talks to it) and the requests, answered by the transfer service once
// Serve has named it.
//
//   ChannelHost channel(platform::ChannelAddress(runtimeFolder), "yingce-helper", log);
//   UiSinkFanOut sink{&ownSink, &channel.Sink()};
//   TransferService service(values, data, setup, sink, clock);
//   channel.Serve(service, values.programFolder);
//   channel.ServeDatabases(values, setup, data);
class ChannelHost {
public:
    ChannelHost(const std::string& address, const std::string& groupName, std::function<void(const QString&)> log);
    ~ChannelHost();
    ChannelHost(const ChannelHost&) = delete;
    ChannelHost& operator=(const ChannelHost&) = delete;

    // Whether the channel listens; if not, why (the service then runs without windows).
    bool Listening() const { return server_ != nullptr; }
    const QString& Error() const { return error_; }

    // The sink whose calls every attached window receives (one that drops them when the
    // channel does not listen).
    UiSink& Sink();
    // From now on the requests are run by `service`; its choices are kept in the program
    // folder's config.ini. The service must outlive the host or Stop must come first.
    void Serve(TransferService& service, const QString& programFolder);
    // From now on the account sets are listed and rows reset in these databases (while the
    // transfers are off). All three must outlive the host or Stop must come first.
    void ServeDatabases(ProcessValues& values, const SetupSettings& setup, DataModule& data);
    // From now on the storage dialog of a window is answered over values.programFolder's
    // config.ini (a verification's progress told to every window), and `notices` (may be null)
    // take a save. All must outlive the host or Stop must come first.
    void ServeStorage(const ProcessValues& values, const SetupSettings& setup, const LogWriter& log,
                      NoticeCenter* notices);
    // From now on a window may move its user's secrets into the service's scope: config.ini of
    // `programFolder` and the saved login of the profile database in `data`. Served before the
    // login, whose password may be among them. Both must outlive the host or Stop must come first.
    void ServeSecretMove(const QString& programFolder, const QString& profileDefName, const LogWriter& log,
                         DataModule& data);
    // From now on the windows see and change the database login through `logins` (which must
    // outlive the host or Stop must come first).
    void ServeLogins(ChannelLoginRequests& logins);
    // From now on the windows' clock refresh is run by `clock` (same lifetime rule).
    void ServeClock(ChannelClockRequests& clock);
    // From now on the windows' update check is run by `updates` (same lifetime rule).
    void ServeUpdates(ChannelUpdateRequests& updates);
    // Runs `work` while no request runs (the service's own change of what requests read).
    void Exclusive(const std::function<void()>& work);
    // Closes the channel and every window.
    void Stop();

    // The access rule's refusal, as the refused window shows it.
    static QString AccessRefusalText(const std::string& groupName);

private:
    class Requests;

    std::unique_ptr<Requests> requests_;
    std::unique_ptr<UiSink> silent_;
    std::unique_ptr<ChannelServer> server_;
    QString error_;
};
