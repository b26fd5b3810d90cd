/*
 * Keeps a connection to the service on a thread of its own and passes on what arrives. Run
 * connects, Serve says hello and reads frames until the connection ends, and after a pause Run
 * tries again until Stop. Request, called from other threads, enters itself in pending_, sends,
 * and sleeps on changed_ until the reading thread fills in the answer. mutex_ guards the state,
 * the connection pointer and the pending answers; it is not held while callbacks run or a frame is
 * written.
 */
#include "channel/ChannelClient.h"

#include "channel/ChannelFrames.h"
#include "transfer/UiSink.h"

ChannelClient::ChannelClient(Options options, UiSink& sink, std::function<void(ChannelState, const QString&)> onState)
    : options_(std::move(options)), sink_(sink), onState_(std::move(onState)) {}

ChannelClient::~ChannelClient() { Stop(); }

void ChannelClient::Start() {
    std::lock_guard lock(mutex_);
    // stopping_ is not reset anywhere, so a client once stopped cannot be started again.
    if (thread_.joinable() || stopping_) return;
    thread_ = std::thread([this] { Run(); });
}

void ChannelClient::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // The thread may be sitting in Read, where it does not look at stopping_; the notify below
        // ends a retry pause instead.
        if (connection_) connection_->Close();
        changed_.notify_all();
    }
    // Joined without mutex_, which Run still needs on its way out.
    if (thread_.joinable()) thread_.join();
}

bool ChannelClient::Attached() const {
    std::lock_guard lock(mutex_);
    return attached_;
}

void ChannelClient::Run() {
    for (;;) {
        std::string error;
        bool denied = false;
        std::shared_ptr<platform::ChannelConnection> connection =
            platform::ConnectToChannel(options_.address, options_.serviceName, error, &denied);
        // A socket or pipe this account may not open: a refusal, not a service that is not running.
        bool refused = denied;
        if (denied) Report(ChannelState::Refused, options_.deniedText);
        if (connection) {
            {
                std::lock_guard lock(mutex_);
                // Stop may have come during the connecting, when there was no connection_ to
                // close. Checking and publishing under one lock means that either this sees
                // stopping_ or Stop sees the connection.
                if (stopping_) return;
                connection_ = connection;
            }
            refused = Serve(*connection);
            std::lock_guard lock(mutex_);
            connection_.reset();
            attached_ = false;
        }
        // No answer can come over the ended connection, so waiting requests fail now rather than
        // at their timeouts. attached_ is already false, so no new request slips in behind this.
        FailPending(kLostText);
        // After a refusal its reason stays on show; Lost would replace it.
        if (!refused) Report(ChannelState::Lost, LostText());
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::milliseconds(options_.retryMs), [&] { return stopping_; });
        if (stopping_) return;
    }
}

// Returns true only when the service refused this client, which has then been reported; false for
// a connection that ended or broke.
bool ChannelClient::Serve(platform::ChannelConnection& connection) {
    if (!Send(ChannelMessage(ChannelKind::kHello))) return false;
    FrameReader frames;
    char buffer[16384];
    for (;;) {
        const long got = connection.Read(buffer, sizeof(buffer));
        if (got <= 0) return false;
        // A read may end inside a frame or hold several, so the bytes are collected and the inner
        // loop takes out the complete frames.
        frames.Append(buffer, got);
        QJsonObject message;
        QString error;
        FrameReader::Result result;
        while ((result = frames.Next(message, error)) == FrameReader::Result::Frame) {
            const QString kind = message.value(QStringLiteral("kind")).toString();
            if (kind == ChannelKind::kWelcome) {
                {
                    std::lock_guard lock(mutex_);
                    // Set by the welcome and not by the connection itself: until then Request
                    // turns callers away.
                    attached_ = true;
                    everAttached_ = true;
                }
                Report(ChannelState::Attached, QString());
                TellWatches([](JobWatch& watch) {
                    if (watch.attached) watch.attached();
                });
            } else if (kind == ChannelKind::kRefused) {
                Report(ChannelState::Refused, message.value(QStringLiteral("text")).toString());
                return true;
            } else if (kind == ChannelKind::kEvent) {
                try {
                    // An event that ApplyEvent does not take for the sink is offered to the job
                    // watches.
                    if (!ApplyEvent(message, sink_))
                        TellWatches([&](JobWatch& watch) {
                            if (watch.event) watch.event(message);
                        });
                } catch (...) {
                    // A window that cannot show an event now still takes the next ones.
                }
            } else if (kind == ChannelKind::kAnswer) {
                std::lock_guard lock(mutex_);
                const auto waiting = pending_.find(message.value(QStringLiteral("id")).toInteger());
                // An answer whose request has already timed out finds no entry and is dropped.
                if (waiting != pending_.end()) waiting->second = AnswerOf(message);
                changed_.notify_all();
            }
        }
        // Reading cannot go on within a broken stream; Run drops the connection and makes a new
        // one.
        if (result == FrameReader::Result::Broken) return false;
    }
}

bool ChannelClient::Send(const QJsonObject& message) {
    std::shared_ptr<platform::ChannelConnection> connection;
    {
        std::lock_guard lock(mutex_);
        // The shared pointer keeps the connection alive through the write even if Run resets its
        // own meanwhile.
        connection = connection_;
    }
    if (!connection) return false;
    const QByteArray frame = EncodeFrame(message);
    std::lock_guard lock(writeMutex_);
    return connection->Write(frame.constData(), static_cast<std::size_t>(frame.size()));
}

QString ChannelClient::LostText() const {
    std::lock_guard lock(mutex_);
    return everAttached_ ? kLostText : options_.notRunningText;
}

void ChannelClient::Report(ChannelState state, const QString& text) {
    {
        std::lock_guard lock(mutex_);
        // Without this, each failed retry would report the same loss again.
        if (reported_ == state && reportedText_ == text) return;
        reported_ = state;
        reportedText_ = text;
    }
    try {
        if (onState_) onState_(state, text);
    } catch (...) {
        // A window that cannot show the state now is told the next one.
    }
}

void ChannelClient::FailPending(const QString& text) {
    std::lock_guard lock(mutex_);
    for (auto& [id, answer] : pending_)
        if (!answer) answer = ChannelAnswer{false, text, {}};
    changed_.notify_all();
}

// Blocks for up to timeoutMs. It must not be called on the reading thread, as from a watch or the
// state callback, because that thread would be waiting for an answer only it can read.
ChannelAnswer ChannelClient::Request(const QString& name, const QJsonObject& fields, int timeoutMs) {
    qint64 id = 0;
    {
        std::lock_guard lock(mutex_);
        if (!attached_) return {false, QStringLiteral("未连接到服务：") + kLostText, {}};
        id = nextId_++;
        // The empty entry is made before sending, so that even an immediate answer finds its
        // place.
        pending_[id];
    }
    QJsonObject request = fields;
    // Inserted after the caller's fields, so an "id" or "name" among those is overwritten.
    request.insert(QStringLiteral("id"), id);
    request.insert(QStringLiteral("name"), name);
    const bool sent = Send(ChannelMessage(ChannelKind::kRequest, request));
    std::unique_lock lock(mutex_);
    // Also wakes when FailPending has filled in a failure, which is then returned like an answer.
    if (sent) changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pending_[id].has_value(); });
    std::optional<ChannelAnswer> answer = pending_[id];
    pending_.erase(id);
    if (!sent) return {false, kLostText, {}};
    if (!answer) return {false, QStringLiteral("服务在%1秒内没有回答").arg(timeoutMs / 1000.0), {}};
    return *answer;
}

void ChannelClient::Watch(std::weak_ptr<JobWatch> watch) {
    std::lock_guard lock(watchesMutex_);
    // Watches are held weakly; clearing out expired ones at each new entry keeps the list from
    // growing.
    std::erase_if(watches_, [](const std::weak_ptr<JobWatch>& w) { return w.expired(); });
    watches_.push_back(std::move(watch));
}

void ChannelClient::TellWatches(const std::function<void(JobWatch&)>& tell) {
    // Held while the watches run, so a callback must not call Watch.
    std::lock_guard lock(watchesMutex_);
    for (const std::weak_ptr<JobWatch>& weak : watches_)
        if (const std::shared_ptr<JobWatch> watch = weak.lock()) tell(*watch);
}
