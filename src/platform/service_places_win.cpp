/*
 * Tells where the running service keeps its files, whether it is registered, and whether a process
 * id still belongs to it. AcquireServiceLock and CheckServiceProcess meet in one file,
 * service.lock in the runtime folder: the first keeps it open without sharing, the second tries to
 * open it and takes success as proof that no service runs. Both must therefore build the same
 * path. Environment variables, when set, decide the folder and the installed answer before the
 * system is asked.
 */
#include "platform/service_places.h"

#include "platform/win_text.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Closing the handle releases the lock. Windows also closes it when the process dies, so a file
// left on disk does not by itself block the next start.
class HandleServiceLock final : public ServiceLock {
public:
    explicit HandleServiceLock(HANDLE file) : file_(file) {}
    ~HandleServiceLock() override { ::CloseHandle(file_); }

private:
    HANDLE file_;
};

const char* EnvValue(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// The known folder rather than the environment: a service's environment may name another
// folder for ProgramData (Wine gives its services C:\users\Public), and the installer put the
// program's folders into the known one.
std::wstring ProgramDataFolder() {
    PWSTR path = nullptr;
    // Kept when the lookup fails; path must be freed either way, and CoTaskMemFree accepts null.
    std::wstring folder = L"C:\\ProgramData";
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &path)) && path) folder = path;
    ::CoTaskMemFree(path);
    return folder;
}

std::wstring ModuleFileName(HANDLE process) {
    wchar_t buffer[MAX_PATH * 4];
    DWORD size = MAX_PATH * 4;
    // size goes in as the buffer's capacity and comes back as the length without the terminator.
    if (!::QueryFullProcessImageNameW(process, 0, buffer, &size)) return {};
    return std::wstring(buffer, size);
}

}  // namespace

std::string ServiceRuntimeFolder() {
    if (const char* chosen = EnvValue("YINGCE_RUNTIME_DIR")) return chosen;
    return win::Narrow(ProgramDataFolder() + L"\\澄枫映册助手\\run");
}

std::string ServiceAdminGroup() { return "YingceHelperAdmins"; }

bool ServiceInstalled() {
    // Only the exact text "0" means not installed; "false" counts as installed.
    if (const char* chosen = EnvValue("YINGCE_SERVICE_INSTALLED")) return std::strcmp(chosen, "0") != 0;
    SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return false;
    SC_HANDLE service = ::OpenServiceW(manager, L"YingceHelper", SERVICE_QUERY_STATUS);
    if (service) ::CloseServiceHandle(service);
    ::CloseServiceHandle(manager);
    return service != nullptr;
}

// The file opened without sharing is the lock; the folder's ACL keeps other accounts out.
std::unique_ptr<ServiceLock> AcquireServiceLock(const std::string& runtimeFolder, std::string& why) {
    const std::wstring path = win::Widen(runtimeFolder) + L"\\service.lock";
    // Share mode 0 makes a second open fail with ERROR_SHARING_VIOLATION while this handle lives.
    // OPEN_ALWAYS takes over a file left by an earlier run.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        why = code == ERROR_SHARING_VIOLATION ? runtimeFolder + "\\service.lock: held by another running service"
                                              : win::ErrorText(runtimeFolder + "\\service.lock", code);
        return nullptr;
    }
    return std::make_unique<HandleServiceLock>(file);
}

ServiceProcess CheckServiceProcess(long pid, const std::string& runtimeFolder) {
    if (pid <= 0) return ServiceProcess::Gone;
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    // Access denied still proves that a process has this id, so the answer is Running without the
    // name and lock checks.
    if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED ? ServiceProcess::Running : ServiceProcess::Gone;
    DWORD code = 0;
    const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    const std::wstring image = ModuleFileName(process);
    ::CloseHandle(process);
    if (!running) return ServiceProcess::Gone;
    // A process id is used again once its process ended: the one there now must be this program.
    const std::wstring own = ModuleFileName(::GetCurrentProcess());
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name.
    auto base = [](const std::wstring& p) { return p.substr(p.find_last_of(L"\\/") + 1); };
    // Only file names are compared, ignoring case; if either name could not be read, the lock
    // decides.
    if (!image.empty() && !own.empty() && ::lstrcmpiW(base(image).c_str(), base(own).c_str()) != 0)
        return ServiceProcess::Gone;
    const std::wstring lock = win::Widen(runtimeFolder) + L"\\service.lock";
    HANDLE file = ::CreateFileW(lock.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(file);
        return ServiceProcess::Gone;  // nobody holds it open
    }
    return ServiceProcess::Running;
}

long CurrentProcessId() { return static_cast<long>(::GetCurrentProcessId()); }

}  // namespace platform
