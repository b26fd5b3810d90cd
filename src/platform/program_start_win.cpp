/*
 * Hashes the program through a handle it keeps open, compares length and digest with the expected
 * ones and, when both match, passes the path to the shell. The handle is a local that closes when
 * the function returns, so the check and the start have to stay within one call. The hook lives in
 * a function-local static and runs between the two, while the file is still held.
 */
#include "platform/program_start.h"

#include "platform/win_sha256.h"
#include "platform/win_text.h"
// windows.h first (win_text.h).
#include <shellapi.h>

#include <algorithm>

namespace platform {
namespace {

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// Reads from the handle's current position, so the handle must be freshly opened. ReadFile reports
// the end of the file as success with zero bytes; leaving the loop means a read failed. An empty
// digest counts as a failure too.
bool HashOf(HANDLE file, std::uint64_t* size, std::string* digest) {
    win::Sha256 sha;
    char buffer[65536];
    DWORD got = 0;
    *size = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
        if (got == 0) {
            *digest = sha.Finish();
            return !digest->empty();
        }
        if (!sha.Add(buffer, got)) return false;
        *size += got;
    }
    return false;
}

std::function<void()>& StartHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

const char* ExecutableSuffix() { return ".exe"; }

void SetProgramStartHook(std::function<void()> hook) { StartHook() = std::move(hook); }

bool StartVerifiedProgram(const std::string& path, std::uint64_t size, const std::string& sha256, const std::string&,
                          std::string* error) {
    // The shell takes "/" for a switch in some places: the path goes in the system's own form.
    std::string native = path;
    std::replace(native.begin(), native.end(), '/', '\\');
    const std::wstring file = win::Widen(native);
    // Held until the program is started: read-only sharing keeps others from writing,
    // replacing or deleting the file in between, and lets the system load it.
    const FileHandle held(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    std::uint64_t found = 0;
    std::string digest;
    if (held.get() == INVALID_HANDLE_VALUE || !HashOf(held.get(), &found, &digest)) {
        win::SetError(error, win::ErrorText(native, ::GetLastError()));
        return false;
    }
    if (found != size || digest != sha256) {
        win::SetError(error, native + ": not the program that was verified (" + std::to_string(found) + " bytes, " +
                                 std::to_string(size) + " verified); it is not started");
        return false;
    }
    if (StartHook()) StartHook()();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOASYNC makes the call finish its work before it returns, which matters because `held` is
    // released right afterwards. NO_UI keeps the shell from showing its own error box; the caller
    // gets the text instead.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (::ShellExecuteExW(&info)) return true;
    win::SetError(error, win::ErrorText("ShellExecuteEx " + native, ::GetLastError()));
    return false;
}

}  // namespace platform
