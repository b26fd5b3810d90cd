#pragma once

#include <QJsonObject>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "channel/ChannelMessages.h"

class LogWriter;
class NoticeCenter;
class ProcessValues;
class TransferService;
class UiSink;
struct SetupSettings;

// The storage dialog of an attached window, answered in the service: its settings (secrets
// only as set or not), their save, a store's probe and a notice channel's test. The
// service's rule holds whatever the window believed: no save and no probe while the
// transfers run, and no transfers while a probe runs (it shares config.ini).
//
// A probe or a test takes as long as its peer: it runs on a thread of its own (one such
// job at a time, for every window), the request is answered at once with the job's number, and
// the window asks for the result (kStorageJob) until it has ended.
class ChannelStorageRequests {
public:
    static inline const QString kProbingText = QStringLiteral("正在验证存储，请稍候再试！");
    static inline const QString kBusyText = QStringLiteral("服务正在进行另一项验证或测试，请稍候再试！");

    ChannelStorageRequests() = default;
    ~ChannelStorageRequests();
    ChannelStorageRequests(const ChannelStorageRequests&) = delete;
    ChannelStorageRequests& operator=(const ChannelStorageRequests&) = delete;

    // From now on the requests are answered over config.ini of values.programFolder; a
    // probe's caption and progress go to `sink` (every attached window). All must
    // outlive Stop; `notices` may be null.
    void Serve(const ProcessValues& values, const SetupSettings& setup, const LogWriter& log, NoticeCenter* notices,
               UiSink& sink);
    static bool Handles(const QString& name);
    // `service`: the transfer service when there is one, whose rule holds and which takes the
    // saved settings.
    ChannelAnswer Handle(const QString& name, const QJsonObject& fields, TransferService* service);
    // A probe has started and not ended.
    bool Probing() const;
    // Asks a running job to end and waits for it; no request is answered after.
    void Stop();

private:
    struct Served {
        const ProcessValues* values;
        const SetupSettings* setup;
        const LogWriter* log;
        NoticeCenter* notices;
        UiSink* sink;
    };

    ChannelAnswer Read() const;
    ChannelAnswer Save(const QJsonObject& fields, TransferService* service);
    ChannelAnswer Probe(const QJsonObject& fields, TransferService* service);
    ChannelAnswer TestNotice(const QJsonObject& fields);
    ChannelAnswer Result(const QJsonObject& fields, TransferService* service);
    ChannelAnswer StartJob(bool probe, std::function<QString()> work);
    static std::optional<ChannelAnswer> RefusalWhileRunning(TransferService* service);

    std::optional<Served> served_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex jobMutex_;
    qint64 jobId_ = 0;
    bool jobIsProbe_ = false;
    bool settingsTaken_ = false;  // the service took what the job's probe learned
    std::optional<QString> jobResult_;
    std::thread jobThread_;
};
