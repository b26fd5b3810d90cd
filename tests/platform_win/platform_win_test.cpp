// The Windows platform layer under Wine: run.sh builds this with mingw-w64 and runs it in a
// temporary Wine prefix. Prints one line per result; the exit code is the number of failures.
//
//   platform_win_test [--signed FILE --other-signer FILE --tampered FILE --appended FILE
//                      --padded FILE --root CERT --pin HEX --other-pin HEX]
//
// Child modes (started by the checks themselves):
//   --acquire NAME    exit 0 when the single-instance token NAME is refused, 1 when taken
//   --raw-mutex NAME  exit with the error CreateMutex reports for NAME
//   --service-child FILE  be the test service the Service Control Manager starts (run.sh)
//   YINGCE_PLATFORM_CHILD=FILE in the environment: write FILE and exit (the program start)

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Check.h"
#include "platform/single_instance.h"
#include "platform/win_text.h"

namespace check {
namespace {
int failures = 0;
bool caseFailed = false;
}  // namespace

void Expect(bool condition, const std::string& what) {
    if (condition) return;
    ++failures;
    caseFailed = true;
    std::printf("  FAIL %s\n", what.c_str());
}

void Skip(const std::string& what, const std::string& reason) {
    std::printf("  SKIP %s: %s\n", what.c_str(), reason.c_str());
}

void Pass(const std::string& what) { std::printf("  ok   %s\n", what.c_str()); }

int Failures() { return failures; }

void Begin(const char* name) {
    caseFailed = false;
    std::printf("[ RUN  ] %s\n", name);
    std::fflush(stdout);
}

void End(const char* name) {
    std::printf("[ %s ] %s\n", caseFailed ? "FAIL" : " OK ", name);
    std::fflush(stdout);
}

}  // namespace check

namespace {

int ChildMode(int argc, wchar_t** argv) {
    wchar_t marker[MAX_PATH];
    if (::GetEnvironmentVariableW(L"YINGCE_PLATFORM_CHILD", marker, MAX_PATH) > 0) {
        std::ofstream(marker) << "started";
        return 0;
    }
    if (argc < 3) return -1;
    const std::wstring mode = argv[1];
    if (mode == L"--acquire") return platform::AcquireSingleInstance(platform::win::Narrow(argv[2]), "") ? 1 : 0;
    if (mode == L"--service-child") return ServiceChild(argv[2]);
    if (mode == L"--raw-mutex") {
        HANDLE handle = ::CreateMutexW(nullptr, TRUE, argv[2]);
        const DWORD error = ::GetLastError();
        if (handle) ::CloseHandle(handle);
        return static_cast<int>(error);
    }
    return -1;
}

std::string Argument(int argc, wchar_t** argv, const wchar_t* name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::wstring(argv[i]) == name) return platform::win::Narrow(argv[i + 1]);
    return {};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int child = ChildMode(argc, argv);
    if (child != -1) return child;
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    check::Case("single instance", [&] { CheckSingleInstance(self); });
    const SignedFiles files{Argument(argc, argv, L"--signed"),   Argument(argc, argv, L"--other-signer"),
                            Argument(argc, argv, L"--tampered"), Argument(argc, argv, L"--appended"),
                            Argument(argc, argv, L"--padded"),   Argument(argc, argv, L"--root"),
                            Argument(argc, argv, L"--pin"),      Argument(argc, argv, L"--other-pin")};
    check::Case("program start", [&] { CheckProgramStart(self, files.signedFile, files.pin); });
    check::Case("secret protection", [] { CheckSecretProtection(); });
    check::Case("autostart", [] { CheckAutostart(); });
    check::Case("signature check", [&] { CheckSignature(files); });
    check::Case("privilege for one call", [] { CheckPrivilege(); });
    check::Case("udp exchange", [] { CheckUdpExchange(); });
    check::Case("system roots", [&] { CheckSystemRoots(Argument(argc, argv, L"--root")); });
    check::Case("defaults", [] { CheckDefaults(); });
    check::Case("private files", [] { CheckPrivateFiles(); });
    check::Case("service host outside the manager", [] { CheckServiceOutsideManager(); });
    check::Case("drive connection", [] { CheckDriveConnection(); });
    check::Case("local channel", [] { CheckLocalChannel(); });
    check::Skip("clock setter", "built, never run: no test sets the computer's clock");
    std::printf("%d failure(s)\n", check::Failures());
    return check::Failures();
}
