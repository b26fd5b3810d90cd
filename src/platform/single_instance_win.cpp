#include "platform/single_instance.h"

#include <windows.h>


namespace platform {
namespace {

class MutexToken : public SingleInstanceToken {
public:
    explicit MutexToken(HANDLE handle) : handle_(handle) {}
    ~MutexToken() override { ::CloseHandle(handle_); }

private:
    HANDLE handle_;
};

std::wstring Widen(const std::string& utf8) {
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

}  // namespace

std::unique_ptr<SingleInstanceToken> AcquireSingleInstance(const std::string& name) {
    HANDLE handle = ::CreateMutexW(nullptr, TRUE, Widen(name).c_str());
    const DWORD error = ::GetLastError();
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
