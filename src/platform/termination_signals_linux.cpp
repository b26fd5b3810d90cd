#include "platform/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>

namespace platform {

namespace {

int g_pipe[2] = {-1, -1};

// Only async-signal-safe calls here: one byte into the pipe, errno kept for the code the
// signal interrupted. A full pipe already holds a request, so a lost byte loses nothing.
void OnTerminationSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = saved;
}

void Install() {
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // The terminal or the session that started the program went away.
    sigaction(SIGHUP, &action, nullptr);
}

}  // namespace

int WatchTerminationSignals() {
    static std::once_flag once;
    std::call_once(once, Install);
    return g_pipe[0];
}

int TakeTerminationRequests(int fd) {
    int count = 0;
    char buffer[64];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) count += static_cast<int>(got);
    return count;
}

}  // namespace platform
