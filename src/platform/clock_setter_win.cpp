#include "platform/clock_setter.h"

#include "platform/win_privilege.h"
#include "platform/win_text.h"

namespace platform {
namespace {}  // namespace

bool SetSystemClock(std::int64_t unixMilliseconds, std::string* error) {
    constexpr std::int64_t kEpochDifferenceMs = 11644473600000LL;  // 1601-01-01 to 1970-01-01
    const std::uint64_t ticks = static_cast<std::uint64_t>(unixMilliseconds + kEpochDifferenceMs) * 10000ULL;
    FILETIME fileTime{static_cast<DWORD>(ticks & 0xFFFFFFFFULL), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc{};
    if (!::FileTimeToSystemTime(&fileTime, &utc)) {
        win::SetError(error, win::ErrorText("FileTimeToSystemTime", ::GetLastError()));
        return false;
    }
    // The right to set the clock is held by administrators but switched off in their token;
    // it is switched on for this call only.
    const win::ScopedPrivilege privilege(L"SeSystemtimePrivilege");
    if (!privilege.Enabled()) {
        win::SetError(error, win::ErrorText("no right to set the clock", privilege.Error()));
        return false;
    }
    if (::SetSystemTime(&utc)) return true;
    win::SetError(error, win::ErrorText("SetSystemTime", ::GetLastError()));
    return false;
}

}  // namespace platform
