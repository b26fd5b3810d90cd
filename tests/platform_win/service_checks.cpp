// The service host: outside the Service Control Manager it refuses with a message; under it
// (run.sh registers this program with sc create and drives it with net start / net stop) the
// child below is the service: it writes "running" into its file, waits for the stop and then
// writes "stopped" and ends with exit code 7, which the manager reports.
#include <windows.h>

#include <fstream>
#include <string>

#include "Check.h"
#include "platform/service_host.h"

int ServiceChild(const std::wstring& file) {
    HANDLE stopped = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    platform::ServiceCalls calls;
    calls.run = [&] {
        std::ofstream(file.c_str()) << "running";
        ::WaitForSingleObject(stopped, INFINITE);
        // A slow end: the manager hears STOP_PENDING with its wait hints meanwhile.
        ::Sleep(3000);
        std::ofstream(file.c_str()) << "stopped";
        return 7;
    };
    calls.stop = [&] { ::SetEvent(stopped); };
    const int code = platform::RunAsService("YingceTestService", calls);
    ::CloseHandle(stopped);
    return code;
}

void CheckServiceOutsideManager() {
    bool ran = false;
    platform::ServiceCalls calls;
    calls.run = [&] {
        ran = true;
        return 0;
    };
    calls.stop = [] {};
    const int code = platform::RunAsService("YingceTestService", calls);
    check::Expect(code != 0, "started outside the Service Control Manager, the host returns an error code");
    check::Expect(!ran, "and never runs the service's work");
}
