#include "platform/service_host.h"

#include <poll.h>

#include <atomic>
#include <thread>

#include "platform/termination_signals.h"

namespace platform {

// systemd runs the service in the foreground and asks it to end with SIGTERM; a signal is
// turned into a call of stop on a thread of its own, never inside the handler.
int RunAsService(const std::string& /*name*/, const ServiceCalls& calls) {
    const int signals = WatchTerminationSignals();
    std::atomic<bool> ended{false};
    std::thread watcher([&] {
        while (!ended.load() && signals >= 0) {
            pollfd watched{signals, POLLIN, 0};
            if (::poll(&watched, 1, 200) > 0 && TakeTerminationRequests(signals) > 0) calls.stop();
        }
    });
    const int code = calls.run();
    ended.store(true);
    watcher.join();
    return code;
}

}  // namespace platform
