#pragma once

#include <QElapsedTimer>
#include <atomic>
#include <functional>
#include <thread>

// While it lives, a termination signal (Ctrl+C, a service stop) calls stop, from a thread of
// its own: a command-line run ends the way its dialog's 停止 does. Also paces the run's
// progress lines (Due: at most one every two seconds).
class TerminationWatch {
public:
    explicit TerminationWatch(std::function<void()> stop);
    ~TerminationWatch();
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

    // True when a progress line is due; restarts the pace.
    bool Due();

private:
    std::atomic<bool> done_{false};
    std::thread watcher_;
    QElapsedTimer sinceShown_;
};
