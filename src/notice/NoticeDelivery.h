#pragma once

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "notice/NoticeBacklog.h"
#include "notice/NoticeChannels.h"

class Clock;
class LogWriter;

// Takes notices from any thread and sends them on a thread of its own, so that no producer
// (the worker) ever waits for a channel. Per channel, in order: bounded attempts with
// back-off on the clock, at most maxPerMinute messages a minute, a "too fast" answer tried
// again a minute later without spending an attempt. A message that used up its attempts, or
// that a full queue pushed out, is counted (and its headline named) in the next message that
// goes out. What has not gone out is kept in the backlog file and sent after a restart.
class NoticeDelivery {
public:
    struct Limits {
        int maxPerMinute = 10;
        int maxAttempts = 5;          // failed attempts of one message (back-off 30 s, 1, 2, 4 min)
        int maxSlowRounds = 30;       // "too fast" answers of one message, a minute apart
        int maxPending = 100;         // per channel; the oldest go first when more come
        int maxNamedUndelivered = 5;  // headlines named in the next message
    };
    static constexpr qint64 kFirstBackoffMs = 30'000;
    static constexpr qint64 kSlowBackoffMs = 60'000;
    static constexpr qint64 kMinuteMs = 60'000;

    NoticeDelivery(NoticeChannelList channels, Clock& clock, QString backlogPath, const LogWriter* log, Limits limits);
    // Stops (Stop) if still running.
    ~NoticeDelivery();
    NoticeDelivery(const NoticeDelivery&) = delete;
    NoticeDelivery& operator=(const NoticeDelivery&) = delete;

    void Start();
    // Tries once more what is queued (not waiting for back-offs), keeps the rest in the file
    // and ends the thread. A channel still sending after stopBoundMs is cut short.
    void Stop(int stopBoundMs = 10000);

    // Never waits for a channel. Each channel whose level takes it gets a copy.
    void Post(const NoticeMessage& message);
    void PostTo(const QString& channelKey, const NoticeMessage& message);

    QStringList ChannelKeys() const;
    QString DisplayName(const QString& channelKey) const;
    QString LastFailure(const QString& channelKey) const;
    int Pending(const QString& channelKey) const;
    // The channel's backlog as it stands (its pending messages, last delivery and failure).
    std::optional<ChannelBacklog> State(const QString& channelKey) const;
    // Until every queue is empty and nothing is being sent, at most boundMs of real time
    // (for the tests and the exit); whether it got there.
    bool WaitUntilEmpty(int boundMs);

private:
    struct Slot {
        std::unique_ptr<NoticeChannel> channel;
        ChannelBacklog backlog;
        std::deque<int> attempts;    // per pending message: failed attempts so far
        std::deque<int> slowRounds;  // per pending message: "too fast" answers so far
        std::deque<qint64> dueMs;    // per pending message: not before
        std::deque<qint64> sentMs;   // deliveries of the last minute
    };

    void Run();
    Slot* NextDue(qint64 nowMs);
    qint64 RateFreeAt(Slot& slot, qint64 nowMs);
    std::optional<qint64> EarliestDue(qint64 nowMs);
    NoticeAnswer SendHead(Slot& slot, std::unique_lock<std::mutex>& lock);
    void Apply(Slot& slot, const NoticeAnswer& answer, bool finalPass);
    void DropHead(Slot& slot, bool delivered);
    void Enqueue(Slot& slot, const NoticeMessage& message);
    void FinalPass(std::unique_lock<std::mutex>& lock);
    void SaveIfDirty(std::unique_lock<std::mutex>& lock);
    void LogFailure(const Slot& slot, const QString& text) const;
    Slot* Find(const QString& key);
    const Slot* Find(const QString& key) const;

    Clock& clock_;
    const QString backlogPath_;
    const LogWriter* log_;
    const Limits limits_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    bool stop_ = false;
    bool work_ = false;     // a post since the thread last looked
    bool sending_ = false;  // a request is out
    bool dirty_ = false;    // the backlog file is behind
    bool ended_ = false;
    std::thread thread_;
};
