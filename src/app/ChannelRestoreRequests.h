#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "channel/ChannelMessages.h"
#include "restore/FoundRow.h"
#include "transfer/StatusTexts.h"

class BandwidthBudget;
class ConnectionManager;
struct SetupSettings;

// What a search or restore asked by a window runs over in the service.
struct RestoreServing {
    ConnectionManager& pool;
    const SetupSettings& setup;
    QString programFolder;
    QString definitionPrefix;  // the account sets' connection definitions
    BandwidthBudget* budget = nullptr;
    std::function<void(EntryKind kind, const QString& text)> addEntry;
};

// The searches, store questions and restores windows ask of the service: one at a time, on a
// thread of the service's own, with its settings and rights, into the folders its config.ini
// names. Their progress and end go to every window as events carrying the job's number; a
// window that leaves ends nothing, and one that attaches again asks how the job stands.
class ChannelRestoreRequests {
public:
    // Searches whose rows are kept for their windows.
    static constexpr int kKeptLists = 4;
    static constexpr int kRowsPerPage = 400;

    ChannelRestoreRequests();
    ~ChannelRestoreRequests();
    ChannelRestoreRequests(const ChannelRestoreRequests&) = delete;
    ChannelRestoreRequests& operator=(const ChannelRestoreRequests&) = delete;

    void SetBroadcast(std::function<void(const QJsonObject&)> broadcast);
    static bool Knows(const QString& name);
    ChannelAnswer Handle(const QString& name, const QJsonObject& fields, const RestoreServing& serving);
    // Asks the job under way to stop and waits for its thread.
    void Stop();

private:
    struct Job;

    ChannelAnswer Places(const RestoreServing& serving) const;
    ChannelAnswer Search(const QJsonObject& fields, const RestoreServing& serving);
    ChannelAnswer Rows(const QJsonObject& fields);
    ChannelAnswer Check(const QJsonObject& fields, const RestoreServing& serving);
    ChannelAnswer Restore(const QJsonObject& fields, const RestoreServing& serving);
    ChannelAnswer StopJob(const QJsonObject& fields);
    ChannelAnswer State(const QJsonObject& fields);
    ChannelAnswer Report(const QJsonObject& fields);
    // Starts `work` as the next job unless one runs; the answer gives its number.
    ChannelAnswer Begin(std::function<QJsonObject(Job&)> work, std::function<void()> stop = {});
    void Finish(const std::shared_ptr<Job>& job, const QJsonObject& end);
    void Send(const QJsonObject& event);
    std::shared_ptr<Job> Current(const QJsonObject& fields, QString& why);

    std::mutex mutex_;
    std::function<void(const QJsonObject&)> broadcast_;
    std::shared_ptr<Job> job_;
    std::thread thread_;
    qint64 nextJob_ = 1;
    std::map<qint64, QList<FoundRow>> lists_;
};
