/*
 * Limits bytes per second with one token bucket per direction. Take first lets AskSource renew the
 * limits, then under mutex_ has Refill credit the time gone by and TryTake either grant bytes or
 * name a wait. The wait is slept with no lock held, so other threads can draw or change the limits
 * meanwhile. Where both locks are needed, sourceMutex_ comes before mutex_; the reverse order
 * could deadlock.
 */
#include "base/BandwidthBudget.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Floor of a bucket's capacity: at 5000 bytes per second a tenth would be 500, so the bucket holds
// 1024 instead.
constexpr qint64 kSmallestBurst = 1024;
// Caps what a draw waits for: at 1000000 bytes per second the burst is 100000, but a large draw
// goes as soon as 16384 bytes are there.
constexpr qint64 kLargestMinimumDraw = 16 * 1024;

BandwidthBudget::TimeSource SteadyTime() {
    return {[] {
                return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
            },
            [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }};
}

}  // namespace

BandwidthBudget::BandwidthBudget() : BandwidthBudget(SteadyTime()) {}

// The clock is read here so that the first refill counts from construction and not from the
// clock's own zero.
BandwidthBudget::BandwidthBudget(TimeSource time) : time_(std::move(time)) { lastRefillMs_ = time_.nowMs(); }

qint64 BandwidthBudget::BurstOf(qint64 bytesPerSecond) {
    // A tenth of a second's worth: small enough that the sum stays near the limit over any
    // second, large enough that a draw is not a handful of bytes.
    return std::max(bytesPerSecond / 10, kSmallestBurst);
}

void BandwidthBudget::SetLimits(const Limits& limits) {
    const std::lock_guard lock(mutex_);
    Refill(time_.nowMs());  // what accrued so far accrued at the old rates
    for (auto [bucket, rate] :
         {std::pair{&up_, limits.upBytesPerSecond}, std::pair{&down_, limits.downBytesPerSecond}}) {
        bucket->rate = std::max<qint64>(rate, 0);
        // A lower limit cuts what was saved up to the new burst. For rate 0 the cap is the
        // smallest burst, so a limit set later starts with at most 1024 bytes.
        bucket->milliBytes = std::min(bucket->milliBytes, BurstOf(bucket->rate) * 1000);
    }
    paused_ = limits.paused;
}

void BandwidthBudget::SetLimitsSource(LimitsSource source) {
    const std::lock_guard lock(sourceMutex_);
    source_ = std::move(source);
    // Makes the next draw ask the new source at once instead of waiting out the old one's
    // interval.
    sourceAsked_ = false;
}

void BandwidthBudget::AskSource(qint64 nowMs) {
    const std::lock_guard lock(sourceMutex_);
    if (!source_ || (sourceAsked_ && nowMs - sourceAskedMs_ < kSourceIntervalMs)) return;
    sourceAsked_ = true;
    sourceAskedMs_ = nowMs;
    // The source runs with sourceMutex_ held, so it must not call Take or SetLimitsSource of this
    // budget.
    SetLimits(source_());
}

bool BandwidthBudget::Paused() const {
    const std::lock_guard lock(mutex_);
    return paused_;
}

qint64 BandwidthBudget::Limit(Direction direction) const {
    const std::lock_guard lock(mutex_);
    return Of(direction).rate;
}

void BandwidthBudget::Refill(qint64 nowMs) {
    // A clock that steps back counts as no time passed, so no tokens are taken away.
    const qint64 elapsed = std::max<qint64>(nowMs - lastRefillMs_, 0);
    lastRefillMs_ = nowMs;
    if (paused_) return;  // a pause saves up nothing for afterwards
    for (Bucket* bucket : {&up_, &down_}) {
        if (bucket->rate == 0) continue;
        const qint64 cap = BurstOf(bucket->rate) * 1000;
        // Bytes per second times milliseconds gives thousandths of a byte without division: 50000
        // over 3 ms adds 150000, which is 150 bytes.
        bucket->milliBytes = std::min(cap, bucket->milliBytes + bucket->rate * elapsed);
    }
}

qint64 BandwidthBudget::TryTake(Direction direction, qint64 wanted, qint64 nowMs, int* waitMs) {
    Refill(nowMs);
    *waitMs = kLongestWaitMs;
    if (paused_) return 0;
    Bucket& bucket = Of(direction);
    if (bucket.rate == 0) {
        bucket.granted += wanted;
        return wanted;
    }
    // The smallest grant worth making. It does not exceed the bucket's capacity, so waiting for it
    // can succeed.
    const qint64 least = std::min(wanted, std::min(BurstOf(bucket.rate), kLargestMinimumDraw));
    const qint64 have = bucket.milliBytes / 1000;
    if (have >= least) {
        const qint64 grant = std::min(wanted, have);
        bucket.milliBytes -= grant * 1000;
        bucket.granted += grant;
        return grant;
    }
    const qint64 missingMilliBytes = least * 1000 - bucket.milliBytes;
    // Rounded up, so the wait is not too short: at 50000 bytes per second with 3000001 missing, 61
    // ms and not 60. The clamp to 100 ms below brings Take back to its stop query.
    const qint64 ms = (missingMilliBytes + bucket.rate - 1) / bucket.rate;
    *waitMs = int(std::clamp<qint64>(ms, 1, kLongestWaitMs));
    return 0;
}

qint64 BandwidthBudget::Take(Direction direction, qint64 wanted, const std::function<bool()>& stop) {
    if (wanted <= 0) return 0;
    for (;;) {
        AskSource(time_.nowMs());
        int waitMs = 0;
        qint64 grant = 0;
        qint64 nowMs = 0;
        GrantRecorder recorder;
        {
            const std::lock_guard lock(mutex_);
            nowMs = time_.nowMs();
            grant = TryTake(direction, wanted, nowMs, &waitMs);
            // Copied under the lock and called after it, so a recorder may use the budget itself
            // and does not hold up other draws.
            if (grant > 0) recorder = recorder_;
        }
        if (grant > 0) {
            if (recorder) recorder(direction, nowMs, grant);
            return grant;
        }
        time_.sleepMs(waitMs);
        // Asked only after a wait: a draw that can be granted at once goes through without the
        // query.
        if (stop && stop()) return 0;
    }
}

bool BandwidthBudget::TakeAll(Direction direction, qint64 wanted, const std::function<bool()>& stop) {
    while (wanted > 0) {
        const qint64 grant = Take(direction, wanted, stop);
        // What earlier rounds took stays taken; wanted is a copy, so the caller is not told how
        // much that was.
        if (grant == 0) return false;
        wanted -= grant;
    }
    return true;
}

void BandwidthBudget::GiveBack(Direction direction, qint64 bytes) {
    if (bytes <= 0) return;
    GrantRecorder recorder;
    qint64 nowMs = 0;
    {
        const std::lock_guard lock(mutex_);
        nowMs = time_.nowMs();
        Refill(nowMs);
        Bucket& bucket = Of(direction);
        bucket.granted -= bytes;
        // The bucket is capped at its burst, so bytes returned to a full one add no tokens, while
        // granted still drops by the whole amount.
        if (bucket.rate > 0)
            bucket.milliBytes = std::min(BurstOf(bucket.rate) * 1000, bucket.milliBytes + bytes * 1000);
        recorder = recorder_;
    }
    if (recorder) recorder(direction, nowMs, -bytes);
}

void BandwidthBudget::SetGrantRecorder(GrantRecorder recorder) {
    const std::lock_guard lock(mutex_);
    recorder_ = std::move(recorder);
}

qint64 BandwidthBudget::Granted(Direction direction) const {
    const std::lock_guard lock(mutex_);
    return Of(direction).granted;
}
