/*
 * Turns the worker's signs of life into GET requests on a separate thread. Alive counts a beat as
 * due under mutex_ and wakes Run, which takes the beats one at a time and calls Fetch with the
 * lock released. Fetch logs a failure and leaves its text for LastFailure.
 */
#include "notice/NoticeHeartbeat.h"

#include <algorithm>

#include "base/AppError.h"
#include "logs/LogWriter.h"
#include "notice/NoticeBacklog.h"
#include "notice/NoticeHttp.h"
#include "transfer/Clock.h"

// thread_ is declared last in the class, so the members Run uses exist before the thread starts.
NoticeHeartbeat::NoticeHeartbeat(const SetupSettings& setup, QString url, Clock& clock, const LogWriter* log)
    : client_(NoticeHttpConfig(setup, QStringLiteral("NHP_Notice_Heartbeat"))),
      url_(std::move(url).trimmed()),
      clock_(clock),
      log_(log),
      thread_([this] { Run(); }) {}

NoticeHeartbeat::~NoticeHeartbeat() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // Comes before the join, which has to wait for a fetch under way to return.
    client_.RequestAbort();
    wake_.notify_all();
    thread_.join();
}

void NoticeHeartbeat::Alive() {
    std::lock_guard lock(mutex_);
    const qint64 now = clock_.MonotonicMs();
    // The first call has no earlier beat and counts at once; after a beat at 0 ms, one at 299,999
    // is dropped and one at 300,000 counts.
    if (lastBeatMs_ && now - *lastBeatMs_ < kIntervalMs) return;
    lastBeatMs_ = now;
    due_ = std::min(due_ + 1, kMaxDue);
    wake_.notify_all();
}

QString NoticeHeartbeat::LastFailure() const {
    std::lock_guard lock(mutex_);
    return lastFailure_;
}

void NoticeHeartbeat::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        // stop_ is tested before due_ is used, so beats still waiting at shutdown are dropped.
        wake_.wait(lock, [this] { return stop_ || due_ > 0; });
        if (stop_) return;
        --due_;
        // Fetch locks mutex_ itself, and Alive must not wait for the network.
        lock.unlock();
        Fetch();
        lock.lock();
    }
}

void NoticeHeartbeat::Fetch() {
    QString failure;
    try {
        const HttpResponse response = client_.Get(url_);
        if (!response.IsSuccess())
            failure = QStringLiteral("心跳地址回答HTTP %1：%2").arg(response.statusCode).arg(response.Text().left(200));
    } catch (const std::exception& e) {
        failure = QStringLiteral("心跳地址无法访问：") + ErrorText(e);
    }
    if (!failure.isEmpty() && log_) log_->WriteErrorLog(0, 0, -1, kNoticeLocationCode, failure);
    std::lock_guard lock(mutex_);
    lastFailure_ = failure.isEmpty()
                       ? QString()
                       : clock_.WallTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + u' ' + failure;
}
