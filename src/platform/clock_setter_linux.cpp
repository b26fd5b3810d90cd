/*
 * Splits milliseconds since 1970 into the seconds and nanoseconds clock_settime takes: 1500
 * becomes 1 s and 500000000 ns.
 */
#include "platform/clock_setter.h"

#include <time.h>

#include <cerrno>
#include <cstring>

namespace platform {

bool SetSystemClock(std::int64_t unixMilliseconds, std::string* error) {
    timespec at{};
    at.tv_sec = static_cast<time_t>(unixMilliseconds / 1000);
    at.tv_nsec = static_cast<long>(unixMilliseconds % 1000) * 1000000L;
    if (::clock_settime(CLOCK_REALTIME, &at) == 0) return true;
    // Saved before building the text can change errno.
    const int code = errno;
    if (error) *error = "clock_settime: (" + std::to_string(code) + ") " + std::strerror(code);
    return false;
}

}  // namespace platform
