#include "platform/service_host.h"

#include "platform/win_text.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// How long the Service Control Manager is told to wait between two reports: the start reports
// at once; a stop is reported again every kPaceMs while run() ends (the program's own exit
// bound is 15 s, so the manager never gives up on a stop that is going as it should).
constexpr DWORD kStartWaitHintMs = 10000;
constexpr DWORD kStopWaitHintMs = 20000;
constexpr DWORD kPaceMs = 2000;

// The dispatcher calls back plain functions without a context: one service per process, so
// the one host lives here.
struct Host {
    std::wstring name;
    const ServiceCalls* calls = nullptr;
    SERVICE_STATUS_HANDLE handle = nullptr;
    SERVICE_STATUS status{};
    std::mutex statusMutex;
    std::atomic<bool> stopAsked{false};
    bool stopped = false;    // STOPPED reported: nothing is reported after it (statusMutex)
    HANDLE ended = nullptr;  // set when run() has returned
    int exitCode = 0;
};
Host host;

void Report(DWORD state, DWORD waitHint) {
    std::lock_guard<std::mutex> lock(host.statusMutex);
    // A stop asked for just as run() ended by itself must not report the service stopping again.
    if (host.stopped) return;
    host.stopped = state == SERVICE_STOPPED;
    host.status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    host.status.dwCurrentState = state;
    host.status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    const bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
    host.status.dwCheckPoint = pending ? host.status.dwCheckPoint + 1 : 0;
    host.status.dwWaitHint = pending ? waitHint : 0;
    if (state == SERVICE_STOPPED && host.exitCode != 0) {
        host.status.dwWin32ExitCode = ERROR_SERVICE_SPECIFIC_ERROR;
        host.status.dwServiceSpecificExitCode = static_cast<DWORD>(host.exitCode);
    } else {
        host.status.dwWin32ExitCode = NO_ERROR;
        host.status.dwServiceSpecificExitCode = 0;
    }
    ::SetServiceStatus(host.handle, &host.status);
}

void ReportAgain() {
    std::lock_guard<std::mutex> lock(host.statusMutex);
    if (!host.stopped) ::SetServiceStatus(host.handle, &host.status);
}

void AskToStop() {
    if (host.stopAsked.exchange(true)) return;
    Report(SERVICE_STOP_PENDING, kStopWaitHintMs);
    if (host.calls->stop) host.calls->stop();
}

DWORD WINAPI Control(DWORD control, DWORD, void*, void*) {
    switch (control) {
        case SERVICE_CONTROL_STOP:
        case SERVICE_CONTROL_SHUTDOWN:
            AskToStop();
            return NO_ERROR;
        case SERVICE_CONTROL_INTERROGATE:
            ReportAgain();
            return NO_ERROR;
        default:
            return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void WINAPI ServiceMain(DWORD, wchar_t**) {
    host.handle = ::RegisterServiceCtrlHandlerExW(host.name.c_str(), Control, nullptr);
    if (!host.handle) {
        host.exitCode = static_cast<int>(::GetLastError());
        return;
    }
    Report(SERVICE_START_PENDING, kStartWaitHintMs);
    host.ended = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread work([] {
        try {
            host.exitCode = host.calls->run();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the service's work ended with an error: %s\n", e.what());
            host.exitCode = 1;
        }
        ::SetEvent(host.ended);
    });
    Report(SERVICE_RUNNING, 0);
    // While run() ends after a stop, each report tells the manager the stop is progressing.
    while (::WaitForSingleObject(host.ended, kPaceMs) == WAIT_TIMEOUT) {
        if (host.stopAsked) Report(SERVICE_STOP_PENDING, kStopWaitHintMs);
    }
    work.join();
    ::CloseHandle(host.ended);
    Report(SERVICE_STOPPED, 0);
}

}  // namespace

int RunAsService(const std::string& name, const ServiceCalls& calls) {
    host.name = win::Widen(name);
    host.calls = &calls;
    SERVICE_TABLE_ENTRYW table[] = {{host.name.data(), ServiceMain}, {nullptr, nullptr}};
    if (!::StartServiceCtrlDispatcherW(table)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) {
            std::fprintf(stderr,
                         "%s runs only as the service the Service Control Manager starts "
                         "(net start %s), not from a command line or a window.\n",
                         name.c_str(), name.c_str());
        } else {
            std::fprintf(stderr, "%s\n", win::ErrorText("the service " + name + " could not start", error).c_str());
        }
        return 1;
    }
    return host.exitCode;
}

}  // namespace platform
