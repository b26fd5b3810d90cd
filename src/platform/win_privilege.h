#pragma once

// A privilege of the process token switched on for a scope and put back as it was (Windows
// sources of the platform layer only).

#include "platform/win_text.h"

namespace platform::win {

class ScopedPrivilege {
public:
    explicit ScopedPrivilege(const wchar_t* name) {
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token_)) {
            error_ = ::GetLastError();
            token_ = nullptr;
            return;
        }
        TOKEN_PRIVILEGES wanted{};
        wanted.PrivilegeCount = 1;
        wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        DWORD size = sizeof previous_;
        const bool adjusted = ::LookupPrivilegeValueW(nullptr, name, &wanted.Privileges[0].Luid) &&
                              ::AdjustTokenPrivileges(token_, FALSE, &wanted, sizeof previous_, &previous_, &size);
        // AdjustTokenPrivileges succeeds without the privilege and says so only here.
        error_ = ::GetLastError();
        enabled_ = adjusted && error_ != ERROR_NOT_ALL_ASSIGNED;
        if (adjusted && !enabled_) previous_.PrivilegeCount = 0;
        restore_ = adjusted;
    }
    ~ScopedPrivilege() {
        if (restore_ && previous_.PrivilegeCount > 0)
            ::AdjustTokenPrivileges(token_, FALSE, &previous_, 0, nullptr, nullptr);
        if (token_) ::CloseHandle(token_);
    }
    ScopedPrivilege(const ScopedPrivilege&) = delete;
    ScopedPrivilege& operator=(const ScopedPrivilege&) = delete;

    bool Enabled() const { return enabled_; }
    DWORD Error() const { return error_; }

private:
    HANDLE token_ = nullptr;
    TOKEN_PRIVILEGES previous_{};  // the state before; empty when nothing changed
    bool enabled_ = false;
    bool restore_ = false;
    DWORD error_ = 0;
};

}  // namespace platform::win
