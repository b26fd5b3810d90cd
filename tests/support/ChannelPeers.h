#pragma once

// Peers of the attach channel for tests, over the real socket: a window that speaks the
// frames by hand (to send what a real window never would), a window that attaches and then
// never reads, and requests that are recorded and answered as told.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "channel/ChannelClient.h"
#include "channel/ServiceRequests.h"
#include "platform/local_channel.h"

// A temporary runtime folder (open to every account, as the service's is) and the channel's
// address in it.
class ChannelPlace {
public:
    ChannelPlace();
    const std::string& Address() const { return address_; }
    QString Folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    std::string address_;
};

class RawWindow {
public:
    explicit RawWindow(const std::string& address);
    ~RawWindow();

    bool Connected() const { return connection_ != nullptr; }
    const std::string& ConnectError() const { return error_; }
    void SendBytes(const QByteArray& bytes);
    void Send(const QJsonObject& message);
    void SendHello();
    // The next message within the bound (real time), or nothing.
    std::optional<QJsonObject> Next(int timeoutMs = 10000);
    // Skips messages until one of `kind` arrives.
    std::optional<QJsonObject> NextOfKind(const QString& kind, int timeoutMs = 10000);
    // Whether the service closes the connection within the bound.
    bool WaitClosed(int timeoutMs = 10000);

private:
    void ReadLoop();

    std::string error_;
    std::unique_ptr<platform::ChannelConnection> connection_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // As compact JSON text: a QJsonObject handed to the test's thread would share its data
    // with the reader's, counted inside Qt where ThreadSanitizer cannot follow it.
    std::deque<std::string> messages_;
    bool closed_ = false;
    std::thread reader_;
};

// Requests answered with `answer`, each noted (name and fields) as it comes.
class RecordingRequests final : public ServiceRequests {
public:
    ChannelAnswer Handle(const QString& name, const QJsonObject& fields) override;
    QList<std::pair<QString, QJsonObject>> Received() const;

    ChannelAnswer answer{true, QStringLiteral("done"), {}};

private:
    mutable std::mutex mutex_;
    QList<std::pair<QString, QJsonObject>> received_;
};

// Polls `condition` in real time until it holds or the bound has passed; whether it held.
bool WaitUntilTrue(const std::function<bool()>& condition, int timeoutMs = 20000);

// Every state a window's client reported, in order.
class ClientStates {
public:
    std::function<void(ChannelState, const QString&)> Listener();
    QList<std::pair<ChannelState, QString>> All() const;
    int Count(ChannelState state) const;
    bool WaitForCount(ChannelState state, int count, int timeoutMs = 20000) const;

private:
    mutable std::mutex mutex_;
    QList<std::pair<ChannelState, QString>> states_;
};
