#pragma once

#include <cstdint>
#include <string>

// Setting the computer's clock (Windows SetSystemTime, Linux clock_settime). Needs the rights
// of an administrator; returns false with a description in *error (when given) otherwise.
namespace platform {

bool SetSystemClock(std::int64_t unixMilliseconds, std::string* error);

}  // namespace platform
