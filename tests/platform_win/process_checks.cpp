// Single instance and program start: both need a second process, which is this program in a
// child mode.
#include <windows.h>
// windows.h first.
#include <sddl.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "Check.h"
#include "platform/program_start.h"
#include "platform/single_instance.h"
#include "platform/win_text.h"

namespace {

// Runs this program with the arguments and returns its exit code (-1 when it did not run).
int RunChild(const std::wstring& self, const std::wstring& arguments) {
    std::wstring command = L"\"" + self + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    ::WaitForSingleObject(process.hProcess, 30000);
    DWORD code = static_cast<DWORD>(-1);
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

std::wstring UniqueName(const wchar_t* base) {
    return std::wstring(base) + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(::GetTickCount());
}

// A copy run by another user (or with other rights) holds a mutex this process may not open.
void CheckMutexOfAnotherUser(const std::wstring& self) {
    const std::wstring name = UniqueName(L"澄枫映册助手-denied-");
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Everyone is denied all access: what a copy of another user looks like from here.
    check::Expect(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(D;;GA;;;WD)", SDDL_REVISION_1,
                                                                           &descriptor, nullptr),
                  "security descriptor made");
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    HANDLE held = ::CreateMutexW(&attributes, TRUE, name.c_str());
    check::Expect(held != nullptr, "mutex of the other user made");
    const int rawError = RunChild(self, L"--raw-mutex \"" + name + L"\"");
    if (rawError == ERROR_ACCESS_DENIED) {
        check::Expect(RunChild(self, L"--acquire \"" + name + L"\"") == 0,
                      "a mutex that cannot be opened (access denied) means a copy runs");
        check::Pass("access denied to the mutex refuses the start");
    } else {
        check::Skip("mutex of another user", "Wine does not apply the mutex's access rules (CreateMutex said " +
                                                  std::to_string(rawError) + ")");
    }
    if (held) ::CloseHandle(held);
    if (descriptor) ::LocalFree(descriptor);
}

}  // namespace

void CheckSingleInstance(const std::wstring& self) {
    const std::wstring name = UniqueName(L"澄枫映册助手1.5-test-");
    const std::wstring quoted = L"\"" + name + L"\"";
    {
        auto first = platform::AcquireSingleInstance(platform::win::Narrow(name));
        check::Expect(first != nullptr, "the first copy takes the token");
        check::Expect(RunChild(self, L"--acquire " + quoted) == 0, "a second process is refused");
        check::Expect(platform::AcquireSingleInstance(platform::win::Narrow(name)) == nullptr,
                      "a second take in the same process is refused");
    }
    check::Expect(RunChild(self, L"--acquire " + quoted) == 1, "after the first copy ended a new one starts");
    CheckMutexOfAnotherUser(self);
}

void CheckProgramStart(const std::wstring& self) {
    check::Expect(std::string(platform::ExecutableSuffix()) == ".exe", "programs end with .exe");
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    const std::filesystem::path marker = std::filesystem::path(folder) / UniqueName(L"started-");
    ::SetEnvironmentVariableW(L"YINGCE_PLATFORM_CHILD", marker.c_str());
    std::string error;
    check::Expect(platform::StartProgram(platform::win::Narrow(self), &error), "the shell starts the program: " + error);
    ::SetEnvironmentVariableW(L"YINGCE_PLATFORM_CHILD", nullptr);
    bool started = false;
    for (int i = 0; i < 100 && !started; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        started = std::filesystem::exists(marker);
    }
    check::Expect(started, "the started program ran");
    std::filesystem::remove(marker);
    check::Expect(!platform::StartProgram("C:\\no\\such\\program.exe", &error) && !error.empty(),
                  "a missing program is an error");
}
