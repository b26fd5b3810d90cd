#pragma once

#include <QJsonObject>
#include <QString>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "channel/ChannelMessages.h"
#include "platform/local_channel.h"

class UiSink;

// Where a window's connection to the service stands.
enum class ChannelState {
    Attached,  // hello answered: events arrive
    Lost,      // no service answers (never did, or it went away); tried again and again
    Refused,   // the service said no (access, version); the text says why
};

// The window's end of the channel: attaches to the service, hands every event to `sink` (on
// its own thread), keeps trying while no service answers, and carries requests with a bound
// on the wait, so a window thread that asks never hangs on a service that does not answer.
class ChannelClient {
public:
    struct Options {
        std::string address;      // platform::ChannelAddress
        std::string serviceName;  // whose process must hold the pipe (Windows); empty: no check
        int retryMs = 2000;       // between two attempts to attach
        // Said while no service has answered yet: a service that is not running.
        QString notRunningText = kNotRunningText;
        // Said when the system keeps this account from the channel (not one of its group).
        QString deniedText = kDeniedText;
    };

    inline static const QString kLostText = QStringLiteral("与服务的连接已断开，正在重新连接…");
    inline static const QString kDeniedText = QStringLiteral("本账户无权连接服务！");
    inline static const QString kNotRunningText = QStringLiteral("服务未运行，窗口将在服务启动后自动连接。");

    // `onState` is told of every change, with the text to show (its own thread).
    ChannelClient(Options options, UiSink& sink, std::function<void(ChannelState, const QString&)> onState);
    ~ChannelClient();
    ChannelClient(const ChannelClient&) = delete;
    ChannelClient& operator=(const ChannelClient&) = delete;

    void Start();
    void Stop();
    bool Attached() const;

    // What a job of the window follows of the service: the events the sink does not know (a
    // job's own) and each new attachment, on the client's thread (which must not wait for an
    // answer there). Held weakly: a watch its owner has dropped is no longer told.
    struct JobWatch {
        std::function<void(const QJsonObject&)> event;
        std::function<void()> attached;
    };
    void Watch(std::weak_ptr<JobWatch> watch);

    // Sends the request and waits at most `timeoutMs` for its answer; without one (not
    // attached, lost on the way, too late) the answer is not ok and says why.
    ChannelAnswer Request(const QString& name, const QJsonObject& fields, int timeoutMs);

private:
    void Run();
    // Reads one attachment until the connection ends; whether the service refused it.
    bool Serve(platform::ChannelConnection& connection);
    bool Send(const QJsonObject& message);
    void Report(ChannelState state, const QString& text);
    QString LostText() const;
    void FailPending(const QString& text);
    void TellWatches(const std::function<void(JobWatch&)>& tell);

    Options options_;
    UiSink& sink_;
    std::function<void(ChannelState, const QString&)> onState_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::shared_ptr<platform::ChannelConnection> connection_;
    bool attached_ = false;
    bool everAttached_ = false;  // since then, no answer means the service was lost
    bool stopping_ = false;
    std::optional<ChannelState> reported_;
    QString reportedText_;
    qint64 nextId_ = 1;
    std::map<qint64, std::optional<ChannelAnswer>> pending_;
    std::mutex writeMutex_;
    std::mutex watchesMutex_;
    std::vector<std::weak_ptr<JobWatch>> watches_;
    std::thread thread_;
};
