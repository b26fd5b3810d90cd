#pragma once

#include <QtGlobal>
#include <functional>
#include <mutex>

// One budget of bytes per second shared by every transfer of the process at once: a token
// bucket per direction, drawn from by the FTP and HTTP clients' send and receive callbacks,
// so the limit holds for the sum of all stores, files and rows in flight, not per transfer.
//
// A draw that finds the bucket empty (or the budget paused) waits on the calling thread in
// slices of at most 100 ms and asks its stop query between them, so a stop is seen as fast
// as without a limit. The limits may change at any time from any thread.
class BandwidthBudget {
public:
    enum class Direction { Up, Down };

    // Where the budget's time comes from; the steady clock and a real sleep unless a test
    // hands in its own.
    struct TimeSource {
        std::function<qint64()> nowMs;
        std::function<void(int ms)> sleepMs;
    };

    // Told of every grant, on the drawing thread (tests keep the accounting with it).
    using GrantRecorder = std::function<void(Direction, qint64 nowMs, qint64 bytes)>;

    static constexpr int kLongestWaitMs = 100;

    BandwidthBudget();
    explicit BandwidthBudget(TimeSource time);

    // Bytes per second of each direction, 0 = no limit; paused: nothing moves at all.
    struct Limits {
        qint64 upBytesPerSecond = 0;
        qint64 downBytesPerSecond = 0;
        bool paused = false;
    };
    // Where the limits come from while transfers run (a timetable): asked at the first draw
    // and then at most once a second of the budget's time, also while a draw waits, so a
    // pause ends by itself and a changed setting reaches the transfers already running.
    using LimitsSource = std::function<Limits()>;
    static constexpr int kSourceIntervalMs = 1000;

    void SetLimitsSource(LimitsSource source);
    void SetLimits(const Limits& limits);
    bool Paused() const;
    qint64 Limit(Direction direction) const;

    // Waits until some of wanted bytes may go and takes them: between 1 and wanted, or 0 when
    // stop() became true first. Without a limit (and no pause) all of wanted at once.
    qint64 Take(Direction direction, qint64 wanted, const std::function<bool()>& stop);
    // Bytes taken and then not sent (the file ended first) go back into the bucket; the
    // recorder is told of them as a negative grant.
    void GiveBack(Direction direction, qint64 bytes);
    // Takes all of wanted, in as many draws as it needs; false when stop() came first.
    bool TakeAll(Direction direction, qint64 wanted, const std::function<bool()>& stop);

    // The most the bucket holds: what may go at once after a quiet while.
    static qint64 BurstOf(qint64 bytesPerSecond);

    void SetGrantRecorder(GrantRecorder recorder);
    qint64 Granted(Direction direction) const;

private:
    struct Bucket {
        qint64 rate = 0;        // bytes per second; 0 = no limit
        qint64 milliBytes = 0;  // tokens, in thousandths of a byte so that no refill is lost
        qint64 granted = 0;
    };

    Bucket& Of(Direction direction) { return direction == Direction::Up ? up_ : down_; }
    const Bucket& Of(Direction direction) const { return direction == Direction::Up ? up_ : down_; }
    void Refill(qint64 nowMs);  // with mutex_ held
    void AskSource(qint64 nowMs);
    // Grants what it can now (with mutex_ held); otherwise 0 and how long to wait.
    qint64 TryTake(Direction direction, qint64 wanted, qint64 nowMs, int* waitMs);

    TimeSource time_;
    mutable std::mutex mutex_;
    Bucket up_;
    Bucket down_;
    bool paused_ = false;
    qint64 lastRefillMs_ = 0;
    GrantRecorder recorder_;
    std::mutex sourceMutex_;  // one asks the source at a time; taken before mutex_
    LimitsSource source_;
    qint64 sourceAskedMs_ = 0;
    bool sourceAsked_ = false;
};
