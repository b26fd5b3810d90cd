#include "platform/single_instance.h"

#include "platform/win_text.h"
// windows.h first (win_text.h).
#include <sddl.h>

namespace platform {
namespace {

class MutexToken : public SingleInstanceToken {
public:
    explicit MutexToken(HANDLE handle) : handle_(handle) {}
    ~MutexToken() override { ::CloseHandle(handle_); }

private:
    HANDLE handle_;
};

// Full access for the system and administrators, and for everyone else enough to see that the
// mutex exists: a copy in another session finds it, whatever its rights.
constexpr wchar_t kDescriptor[] = L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100001;;;WD)";

}  // namespace

std::unique_ptr<SingleInstanceToken> AcquireSingleInstance(const std::string& name, const std::string&) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ::ConvertStringSecurityDescriptorToSecurityDescriptorW(kDescriptor, SDDL_REVISION_1, &descriptor, nullptr);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const std::wstring global = L"Global\\" + win::Widen(name);
    HANDLE handle = ::CreateMutexW(descriptor ? &attributes : nullptr, TRUE, global.c_str());
    const DWORD error = ::GetLastError();
    if (descriptor) ::LocalFree(descriptor);
    if (!handle) {
        // The name exists but this process may not open it: a copy of another user, or one
        // started with other rights, holds it. That copy runs.
        if (error == ERROR_ACCESS_DENIED) return nullptr;
        return std::make_unique<SingleInstanceToken>();  // no mutex at all: do not block the start
    }
    if (error == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(handle);
        return nullptr;
    }
    return std::make_unique<MutexToken>(handle);
}

}  // namespace platform
