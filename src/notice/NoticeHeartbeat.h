#pragma once

#include <QString>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "net/HttpClient.h"

class Clock;
class LogWriter;
struct SetupSettings;

// A "dead-man's switch": an address fetched (GET) every five minutes of the clock while the
// worker is alive, so that a service elsewhere tells someone when the fetches stop (the
// machine off, the program dead, the line down). The worker only says it is alive; the
// fetch runs on a thread of its own and never holds the worker.
class NoticeHeartbeat {
public:
    static constexpr qint64 kIntervalMs = 5 * 60 * 1000;

    NoticeHeartbeat(const SetupSettings& setup, QString url, Clock& clock, const LogWriter* log);
    ~NoticeHeartbeat();
    NoticeHeartbeat(const NoticeHeartbeat&) = delete;
    NoticeHeartbeat& operator=(const NoticeHeartbeat&) = delete;

    // From the worker's passes: a fetch is due when the last one is five minutes old.
    void Alive();
    // "time reason" of the last failed fetch; empty after a fetch that worked.
    QString LastFailure() const;

private:
    void Run();
    void Fetch();

    HttpClient client_;
    const QString url_;
    Clock& clock_;
    const LogWriter* log_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<qint64> lastBeatMs_;
    // Fetches due and not made yet: each due one is made (a fetch that hangs is bounded by
    // its time-outs, far below the interval), at most kMaxDue behind.
    int due_ = 0;
    static constexpr int kMaxDue = 10;
    bool stop_ = false;
    QString lastFailure_;
    std::thread thread_;
};
