/*
 * Polls for termination signals on a thread of its own and times progress lines for the caller.
 */
#include "app/TerminationWatch.h"

#include <chrono>

#include "platform/termination_signals.h"

namespace {

constexpr int kProgressEveryMs = 2000;
constexpr int kSignalPollMs = 200;

}  // namespace

TerminationWatch::TerminationWatch(std::function<void()> stop) {
    const int signalFd = platform::WatchTerminationSignals();
    watcher_ = std::thread([this, signalFd, stop = std::move(stop)] {
        // A negative descriptor ends the thread at once, and no signal is then watched.
        while (!done_.load() && signalFd >= 0) {
            // Several signals within one poll give one call; later ones call stop again, so it
            // must bear repeated calls.
            if (platform::TakeTerminationRequests(signalFd) > 0) stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(kSignalPollMs));
        }
    });
    sinceShown_.start();
}

TerminationWatch::~TerminationWatch() {
    done_.store(true);
    // Waits out the current sleep, up to about 200 ms, and a stop call still running.
    watcher_.join();
}

bool TerminationWatch::Due() {
    if (sinceShown_.elapsed() < kProgressEveryMs) return false;
    sinceShown_.restart();
    return true;
}
