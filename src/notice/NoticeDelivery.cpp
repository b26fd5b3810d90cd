/*
 * Keeps one queue per channel behind mutex_ and works them off on a single thread. A post appends
 * a copy and wakes the thread; Run picks a queue whose head is due, SendHead sends it with the
 * lock open, and Apply turns the answer into a removal or a later time. Changes set dirty_, and
 * the loop writes the backlog file on its next round. A stop leads to one last pass and one last
 * save.
 */
#include "notice/NoticeDelivery.h"

#include <QDateTime>
#include <algorithm>

#include "base/AppError.h"
#include "logs/LogWriter.h"
#include "notice/NoticeMessage.h"
#include "transfer/Clock.h"

namespace {

QString Stamp(Clock& clock) { return clock.WallTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

}  // namespace

NoticeDelivery::NoticeDelivery(NoticeChannelList channels, Clock& clock, QString backlogPath, const LogWriter* log,
                               Limits limits)
    : clock_(clock), backlogPath_(std::move(backlogPath)), log_(log), limits_(limits) {
    QString error;
    NoticeBacklog saved = LoadNoticeBacklog(backlogPath_, &error);
    if (!error.isEmpty() && log_) log_->WriteErrorLog(0, 0, -1, kNoticeLocationCode, error);
    const qint64 now = clock_.MonotonicMs();
    for (auto& channel : channels) {
        Slot slot;
        // A channel without an entry in the file starts with an empty backlog. Entries of channels
        // that are not configured now get no slot, and SaveIfDirty writes the slots alone.
        slot.backlog = saved.value(channel->Key());
        const size_t pending = size_t(slot.backlog.pending.size());
        // The counters start again at zero: a message kept from the run before has all its
        // attempts left and is due at once.
        slot.attempts.assign(pending, 0);
        slot.slowRounds.assign(pending, 0);
        slot.dueMs.assign(pending, now);
        slot.channel = std::move(channel);
        slots_.push_back(std::move(slot));
    }
}

NoticeDelivery::~NoticeDelivery() { Stop(); }

void NoticeDelivery::Start() {
    std::lock_guard lock(mutex_);
    if (thread_.joinable() || ended_) return;
    thread_ = std::thread([this] { Run(); });
}

void NoticeDelivery::Stop(int stopBoundMs) {
    {
        std::unique_lock lock(mutex_);
        if (!thread_.joinable()) return;
        stop_ = true;
        changed_.notify_all();
        // A bound on real time: the channels' own time-outs are longer than an exit may wait.
        if (!changed_.wait_for(lock, std::chrono::milliseconds(stopBoundMs), [this] { return ended_; }))
            for (Slot& slot : slots_) slot.channel->Abort();
    }
    // Joined with the lock released, since Run needs mutex_ to finish its last pass and save.
    thread_.join();
}

void NoticeDelivery::Post(const NoticeMessage& message) {
    std::lock_guard lock(mutex_);
    for (Slot& slot : slots_)
        if (message.problem || !slot.channel->ProblemsOnly()) Enqueue(slot, message);
    changed_.notify_all();
}

void NoticeDelivery::PostTo(const QString& channelKey, const NoticeMessage& message) {
    std::lock_guard lock(mutex_);
    Slot* slot = Find(channelKey);
    if (!slot || (!message.problem && slot->channel->ProblemsOnly())) return;
    Enqueue(*slot, message);
    changed_.notify_all();
}

void NoticeDelivery::Enqueue(Slot& slot, const NoticeMessage& message) {
    if (slot.backlog.pending.size() >= limits_.maxPending) DropHead(slot, false);
    slot.backlog.pending.append(message);
    // These three deques run parallel to pending, index by index; whatever adds or removes a
    // message must change all four.
    slot.attempts.push_back(0);
    slot.slowRounds.push_back(0);
    slot.dueMs.push_back(clock_.MonotonicMs());
    work_ = true;
    dirty_ = true;
}

QStringList NoticeDelivery::ChannelKeys() const {
    std::lock_guard lock(mutex_);
    QStringList keys;
    for (const Slot& slot : slots_) keys.append(slot.channel->Key());
    return keys;
}

QString NoticeDelivery::DisplayName(const QString& channelKey) const {
    std::lock_guard lock(mutex_);
    const Slot* slot = Find(channelKey);
    return slot ? slot->channel->DisplayName() : QString();
}

QString NoticeDelivery::LastFailure(const QString& channelKey) const {
    std::lock_guard lock(mutex_);
    const Slot* slot = Find(channelKey);
    return slot ? slot->backlog.lastFailure : QString();
}

std::optional<ChannelBacklog> NoticeDelivery::State(const QString& channelKey) const {
    std::lock_guard lock(mutex_);
    const Slot* slot = Find(channelKey);
    if (!slot) return std::nullopt;
    return slot->backlog;
}

int NoticeDelivery::Pending(const QString& channelKey) const {
    std::lock_guard lock(mutex_);
    const Slot* slot = Find(channelKey);
    return slot ? int(slot->backlog.pending.size()) : 0;
}

bool NoticeDelivery::WaitUntilEmpty(int boundMs) {
    std::unique_lock lock(mutex_);
    // Messages given up also leave the queue, so true does not mean that all were delivered.
    return changed_.wait_for(lock, std::chrono::milliseconds(boundMs), [this] {
        if (sending_) return false;
        return std::all_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.backlog.pending.isEmpty(); });
    });
}

void NoticeDelivery::Run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        SaveIfDirty(lock);
        // Saving opened the lock, so a stop may have come in meanwhile.
        if (stop_) break;
        const qint64 now = clock_.MonotonicMs();
        if (Slot* slot = NextDue(now)) {
            Apply(*slot, SendHead(*slot, lock), false);
            continue;
        }
        const std::optional<qint64> wake = EarliestDue(now);
        if (!wake) {
            // Every queue is empty here. work_ may still be set by a post already handled; that
            // costs one more round, and then the wait holds.
            changed_.wait(lock, [this] { return stop_ || work_; });
            work_ = false;
            continue;
        }
        // Waiting for a back-off or the minute's limit: on the clock, in short steps, so that
        // a stop or a new message is seen soon.
        work_ = false;
        lock.unlock();
        clock_.SleepMs(int(std::clamp<qint64>(*wake - now, 1, 1000)));
        lock.lock();
    }
    FinalPass(lock);
    SaveIfDirty(lock);
    // Set after the save, so that the bounded wait in Stop covers the file as well.
    ended_ = true;
    changed_.notify_all();
}

// A sliding window over the deliveries, oldest first; failed attempts do not count. With a limit
// of 10 and deliveries at 0, 1000 and so on up to 9000 ms, a call at 20000 gives 60000. At 60000
// the first one falls out, nine are left, and the result is the present time: free to send.
qint64 NoticeDelivery::RateFreeAt(Slot& slot, qint64 nowMs) {
    while (!slot.sentMs.empty() && nowMs - slot.sentMs.front() >= kMinuteMs) slot.sentMs.pop_front();
    if (int(slot.sentMs.size()) < limits_.maxPerMinute) return nowMs;
    return slot.sentMs.front() + kMinuteMs;
}

// Looks at the heads only: a message in back-off holds back those behind it, which keeps the
// channel's order, while the other channels go on.
NoticeDelivery::Slot* NoticeDelivery::NextDue(qint64 nowMs) {
    for (Slot& slot : slots_)
        if (!slot.backlog.pending.isEmpty() && slot.dueMs.front() <= nowMs && RateFreeAt(slot, nowMs) <= nowMs)
            return &slot;
    return nullptr;
}

std::optional<qint64> NoticeDelivery::EarliestDue(qint64 nowMs) {
    std::optional<qint64> earliest;
    for (Slot& slot : slots_) {
        if (slot.backlog.pending.isEmpty()) continue;
        const qint64 at = std::max(slot.dueMs.front(), RateFreeAt(slot, nowMs));
        if (!earliest || at < *earliest) earliest = at;
    }
    return earliest;
}

NoticeAnswer NoticeDelivery::SendHead(Slot& slot, std::unique_lock<std::mutex>& lock) {
    // A copy, because posts may change the queue while the lock is open. The undelivered count and
    // headlines go into the copy, not into the queued message.
    NoticeMessage message = slot.backlog.pending.front();
    message.undelivered = slot.backlog.undelivered;
    message.undeliveredHeadlines = slot.backlog.undeliveredHeadlines;
    NoticeChannel& channel = *slot.channel;
    sending_ = true;
    lock.unlock();
    NoticeAnswer answer = channel.Send(message);
    lock.lock();
    sending_ = false;
    return answer;
}

void NoticeDelivery::Apply(Slot& slot, const NoticeAnswer& answer, bool finalPass) {
    // Taken after the answer, so that a slow request does not use up part of the back-off.
    const qint64 now = clock_.MonotonicMs();
    dirty_ = true;
    changed_.notify_all();
    if (answer.Delivered()) {
        slot.sentMs.push_back(now);
        slot.backlog.undelivered = 0;
        slot.backlog.undeliveredHeadlines.clear();
        slot.backlog.lastDelivered = clock_.WallTime();
        slot.backlog.failingSince = {};
        DropHead(slot, true);
        return;
    }
    slot.backlog.lastFailure = Stamp(clock_) + u' ' + answer.text;
    if (!slot.backlog.failingSince.isValid()) slot.backlog.failingSince = clock_.WallTime();
    LogFailure(slot, answer.text);
    if (finalPass) return;  // kept for the next start
    // With a limit of 30, answers 1 to 29 set a new time, and the 30th falls through to the drop
    // below.
    if (answer.kind == NoticeAnswer::Kind::TooFast && ++slot.slowRounds.front() < limits_.maxSlowRounds) {
        slot.dueMs.front() = now + kSlowBackoffMs;
        return;
    }
    const int failed = ++slot.attempts.front();
    if (answer.kind == NoticeAnswer::Kind::TooFast || failed >= limits_.maxAttempts) {
        DropHead(slot, false);
        return;
    }
    // The shift doubles the wait: 30000 << 0 is 30 s after the first failure, 30000 << 3 is 240 s
    // after the fourth.
    slot.dueMs.front() = now + (kFirstBackoffMs << (failed - 1));
}

void NoticeDelivery::DropHead(Slot& slot, bool delivered) {
    if (slot.backlog.pending.isEmpty()) return;
    const NoticeMessage head = slot.backlog.pending.takeFirst();
    slot.attempts.pop_front();
    slot.slowRounds.pop_front();
    slot.dueMs.pop_front();
    if (delivered) return;
    ++slot.backlog.undelivered;
    slot.backlog.undeliveredHeadlines.append(head.time + u' ' + head.headline);
    // The count covers all lost messages, the names only the newest: with a limit of 5, seven
    // losses leave a count of 7 and the last five headlines.
    while (slot.backlog.undeliveredHeadlines.size() > limits_.maxNamedUndelivered)
        slot.backlog.undeliveredHeadlines.removeFirst();
}

// At the stop: each channel's queue once more, in order, up to its first failure or its
// minute's limit; the rest stays in the file.
void NoticeDelivery::FinalPass(std::unique_lock<std::mutex>& lock) {
    for (Slot& slot : slots_) {
        while (!slot.backlog.pending.isEmpty()) {
            const qint64 now = clock_.MonotonicMs();
            // dueMs is not looked at here, so a message still in back-off is tried too.
            if (RateFreeAt(slot, now) > now) break;
            const NoticeAnswer answer = SendHead(slot, lock);
            Apply(slot, answer, true);
            // In the final pass Apply leaves a failed head in the queue; without this break the
            // loop would send it over and over.
            if (!answer.Delivered()) break;
        }
    }
}

void NoticeDelivery::SaveIfDirty(std::unique_lock<std::mutex>& lock) {
    if (!dirty_) return;
    // Cleared before the lock opens: a change made during the write sets it again and so leads to
    // another save.
    dirty_ = false;
    NoticeBacklog backlog;
    for (const Slot& slot : slots_) backlog.insert(slot.channel->Key(), slot.backlog);
    lock.unlock();
    try {
        SaveNoticeBacklog(backlogPath_, backlog);
    } catch (const std::exception& e) {
        if (log_) log_->WriteErrorLog(0, 0, -1, kNoticeLocationCode, ErrorText(e));
    }
    lock.lock();
}

void NoticeDelivery::LogFailure(const Slot& slot, const QString& text) const {
    if (log_)
        log_->WriteErrorLog(0, 0, -1, kNoticeLocationCode, slot.channel->DisplayName() + QStringLiteral("：") + text);
}

NoticeDelivery::Slot* NoticeDelivery::Find(const QString& key) {
    for (Slot& slot : slots_)
        if (slot.channel->Key() == key) return &slot;
    return nullptr;
}

const NoticeDelivery::Slot* NoticeDelivery::Find(const QString& key) const {
    for (const Slot& slot : slots_)
        if (slot.channel->Key() == key) return &slot;
    return nullptr;
}
