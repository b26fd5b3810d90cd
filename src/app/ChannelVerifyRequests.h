#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "channel/ChannelMessages.h"
#include "transfer/StatusTexts.h"
#include "verify/VerifyRun.h"

class ConnectionManager;
class LogWriter;
struct SetupSettings;

// What a verification asked by a window runs over in the service.
struct VerifyServing {
    ConnectionManager& pool;
    const SetupSettings& setup;
    QString programFolder;
    QString definitionPrefix;  // the account sets' connection definitions
    // A transfer-list entry (and its backup-log record) of the given kind, for every window.
    std::function<void(EntryKind kind, const QString& text)> addEntry;
};

// The verifications windows ask of the service: one at a time, on a thread of the service's
// own, with the service's settings, rights and report. Progress and the end are sent to
// every window as events carrying the verification's number (its job), which only the
// asking window's dialog follows; a window that leaves does not end the verification, and
// one that attaches again asks how it stands.
class ChannelVerifyRequests {
public:
    ChannelVerifyRequests();
    ~ChannelVerifyRequests();
    ChannelVerifyRequests(const ChannelVerifyRequests&) = delete;
    ChannelVerifyRequests& operator=(const ChannelVerifyRequests&) = delete;

    // Where the events go (any thread; never waits on a window).
    void SetBroadcast(std::function<void(const QJsonObject&)> broadcast);
    static bool Knows(const QString& name);
    ChannelAnswer Handle(const QString& name, const QJsonObject& fields, const VerifyServing& serving);
    // Asks the verification under way to stop and waits for its thread.
    void Stop();

private:
    struct Job;

    ChannelAnswer Stores(const VerifyServing& serving) const;
    ChannelAnswer Resumable(const QJsonObject& fields, const VerifyServing& serving) const;
    ChannelAnswer Start(const QJsonObject& fields, const VerifyServing& serving);
    ChannelAnswer StopJob(const QJsonObject& fields);
    ChannelAnswer State(const QJsonObject& fields);
    ChannelAnswer Requeue(const QJsonObject& fields, const VerifyServing& serving) const;
    ChannelAnswer Report(const QJsonObject& fields);
    // The request's account sets with the service's own connection definitions, its stores
    // those ready in the service's config.ini.
    VerifyRequest OwnRequest(const QJsonObject& fields, const VerifyServing& serving) const;
    void Run(const std::shared_ptr<Job>& job, const std::function<void(EntryKind, const QString&)>& addEntry);
    void Send(const QJsonObject& event);
    std::shared_ptr<Job> Current(const QJsonObject& fields, QString& why);

    std::mutex mutex_;
    std::function<void(const QJsonObject&)> broadcast_;
    std::shared_ptr<Job> job_;
    std::thread thread_;
    qint64 nextJob_ = 1;
};
