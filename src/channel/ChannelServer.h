#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "channel/ChannelSink.h"
#include "platform/local_channel.h"

class ServiceRequests;

// The service's end of the channel: takes any number of windows, says hello back, brings
// each up to date and then sends it every event of Sink(); hands their requests to
// `requests` and sends back the answers.
//
// Threads: one accepting; per window one reader (which also runs that window's requests) and
// one writer. Sink() never waits on a window: each has a queue of at most kMaxQueuedFrames
// frames, and a window whose queue is full is dropped (closed; it may attach again).
class ChannelServer {
public:
    static constexpr int kMaxQueuedFrames = 4000;

    // `log` is told of windows that attach, leave, are refused or dropped (any thread).
    ChannelServer(std::unique_ptr<platform::ChannelListener> listener, ServiceRequests& requests,
                  std::function<void(const QString&)> log);
    ~ChannelServer();
    ChannelServer(const ChannelServer&) = delete;
    ChannelServer& operator=(const ChannelServer&) = delete;

    // The UI sink whose calls every attached window receives.
    UiSink& Sink() { return sink_; }
    // An event of the service's own (not a call of the sink) to every attached window.
    void SendEvent(const QJsonObject& event) { Broadcast(event); }
    // Windows attached now (past their hello).
    int AttachedWindows() const;
    // Closes the channel and every window, and waits for their threads.
    void Stop();

private:
    struct Window;

    void AcceptLoop();
    void Read(const std::shared_ptr<Window>& window);
    // Whether the window may go on after the frame.
    bool Receive(const std::shared_ptr<Window>& window, const QJsonObject& message, bool& attached);
    void Attach(const std::shared_ptr<Window>& window);
    void Detach(const std::shared_ptr<Window>& window);
    void Broadcast(const QJsonObject& event);
    void ReapFinished();

    std::unique_ptr<platform::ChannelListener> listener_;
    ServiceRequests& requests_;
    std::function<void(const QString&)> log_;
    ChannelSink sink_;
    mutable std::mutex windowsMutex_;
    std::list<std::shared_ptr<Window>> attached_;
    std::mutex allMutex_;
    std::list<std::shared_ptr<Window>> all_;
    int nextNumber_ = 1;
    bool stopped_ = false;
    std::thread acceptThread_;
};
