#include "platform/clock_setter.h"

#include "platform/win_text.h"

namespace platform {
namespace {

// The right to set the clock is held by administrators but switched off in their token.
bool EnableSystemTimePrivilege(std::string* error) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        win::SetError(error, win::ErrorText("OpenProcessToken", ::GetLastError()));
        return false;
    }
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool ok = ::LookupPrivilegeValueW(nullptr, L"SeSystemtimePrivilege", &privileges.Privileges[0].Luid) &&
              ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    // AdjustTokenPrivileges succeeds without the privilege and says so only here.
    const DWORD code = ::GetLastError();
    if (ok && code == ERROR_NOT_ALL_ASSIGNED) ok = false;
    ::CloseHandle(token);
    if (!ok) win::SetError(error, win::ErrorText("no right to set the clock", code));
    return ok;
}

}  // namespace

bool SetSystemClock(std::int64_t unixMilliseconds, std::string* error) {
    constexpr std::int64_t kEpochDifferenceMs = 11644473600000LL;  // 1601-01-01 to 1970-01-01
    const std::uint64_t ticks = static_cast<std::uint64_t>(unixMilliseconds + kEpochDifferenceMs) * 10000ULL;
    FILETIME fileTime{static_cast<DWORD>(ticks & 0xFFFFFFFFULL), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc{};
    if (!::FileTimeToSystemTime(&fileTime, &utc)) {
        win::SetError(error, win::ErrorText("FileTimeToSystemTime", ::GetLastError()));
        return false;
    }
    if (!EnableSystemTimePrivilege(error)) return false;
    if (::SetSystemTime(&utc)) return true;
    win::SetError(error, win::ErrorText("SetSystemTime", ::GetLastError()));
    return false;
}

}  // namespace platform
