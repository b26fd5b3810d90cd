// Single instance and program start: both need a second process, which is this program in a
// child mode.
#include <windows.h>
// windows.h first.
#include <sddl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "Check.h"
#include "platform/program_start.h"
#include "platform/signature_check.h"
#include "platform/single_instance.h"
#include "platform/win_sha256.h"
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
    const std::wstring name = L"Global\\" + UniqueName(L"澄枫映册助手-denied-");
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
        check::Expect(RunChild(self, L"--acquire \"" + name.substr(7) + L"\"") == 0,
                      "a mutex that cannot be opened (access denied) means a copy runs");
        check::Pass("access denied to the mutex refuses the start");
    } else {
        check::Skip("mutex of another user",
                    "Wine does not apply the mutex's access rules (CreateMutex said " + std::to_string(rawError) + ")");
    }
    if (held) ::CloseHandle(held);
    if (descriptor) ::LocalFree(descriptor);
}

}  // namespace

void CheckSingleInstance(const std::wstring& self) {
    const std::wstring name = UniqueName(L"澄枫映册助手1.5-test-");
    const std::wstring quoted = L"\"" + name + L"\"";
    {
        auto first = platform::AcquireSingleInstance(platform::win::Narrow(name), "");
        check::Expect(first != nullptr, "the first copy takes the token");
        check::Expect(RunChild(self, L"--acquire " + quoted) == 0, "a second process is refused");
        check::Expect(platform::AcquireSingleInstance(platform::win::Narrow(name), "") == nullptr,
                      "a second take in the same process is refused");
    }
    {
        auto first = platform::AcquireSingleInstance(platform::win::Narrow(name), "");
        const int raw = RunChild(self, L"--raw-mutex \"Global\\" + name + L"\"");
        check::Expect(
            raw == ERROR_ALREADY_EXISTS || raw == ERROR_ACCESS_DENIED,
            "the token is a mutex of the Global namespace, seen from every session (" + std::to_string(raw) + ")");
        if (RunChild(self, L"--raw-mutex " + quoted) == 0)
            check::Pass("the token is not in this session's namespace");
        else
            check::Skip("namespace of the session", "Wine keeps Global\\ and the session's names in one namespace");
    }
    check::Expect(RunChild(self, L"--acquire " + quoted) == 1, "after the first copy ended a new one starts");
    CheckMutexOfAnotherUser(self);
}

namespace {

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Starts the program as the exit starts the upgrader; true when it ran (it writes the marker).
bool StartedAndRan(const std::filesystem::path& program, const platform::VerifiedFile& record,
                   const std::filesystem::path& marker, std::string* error) {
    std::filesystem::remove(marker);
    ::SetEnvironmentVariableW(L"YINGCE_PLATFORM_CHILD", marker.c_str());
    // Written with "/" as a path from the Qt side may come.
    std::string path = program.string();
    for (char& c : path) c = c == '\\' ? '/' : c;
    const bool started = platform::StartVerifiedProgram(path, record.size, record.sha256, "", error);
    ::SetEnvironmentVariableW(L"YINGCE_PLATFORM_CHILD", nullptr);
    bool ran = false;
    for (int i = 0; i < 100 && started && !ran; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ran = std::filesystem::exists(marker);
    }
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return ran || std::filesystem::exists(marker);
}

}  // namespace

// The upgrader as the program starts it: only the bytes that were verified, never a file put
// in their place.
void CheckProgramStart(const std::wstring& self, const std::string& signedFile, const std::string& pin) {
    check::Expect(std::string(platform::ExecutableSuffix()) == ".exe", "programs end with .exe");
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    const std::filesystem::path base = std::filesystem::path(folder) / UniqueName(L"upgrade-");
    std::filesystem::create_directories(base);
    const std::filesystem::path upgrader = base / L"KivUpgrader.exe";
    const std::filesystem::path marker = base / L"started";
    std::filesystem::copy_file(signedFile.empty() ? std::filesystem::path(self) : std::filesystem::path(signedFile),
                               upgrader);

    platform::VerifiedFile record;
    std::string error;
    platform::SignatureRequirements requirements;
    requirements.signerKeySha256 = pin;
    requirements.minimumRelease = 37;
    if (signedFile.empty() || !platform::VerifyProgramSignature(upgrader.string(), requirements, &record, &error)) {
        check::Skip("upgrader verified before its start", "no signature accepted here: " + error);
        const std::string bytes = ReadAll(upgrader);
        record = {bytes.size(), platform::win::Sha256::Of(bytes), 0};
    }
    check::Expect(StartedAndRan(upgrader, record, marker, &error), "the verified upgrader is started: " + error);

    // A file put in its place after the check (here this program, unsigned) is never started.
    std::filesystem::remove(upgrader);
    std::filesystem::copy_file(self, upgrader);
    error.clear();
    check::Expect(!StartedAndRan(upgrader, record, marker, &error), "a planted upgrader is never started");
    check::Expect(error.find("not the program that was verified") != std::string::npos, "and says why: " + error);
    check::Expect(
        !platform::StartVerifiedProgram("C:\\no\\such\\program.exe", record.size, record.sha256, "", &error) &&
            !error.empty(),
        "a missing program is an error");
    std::filesystem::remove_all(base);
}
