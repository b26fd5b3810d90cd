// The attach channel's named pipe: one listener per name, bytes both ways while a read waits
// on another thread, a close that ends a waiting read, and a window that refuses a pipe whose
// server is not the named service.
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "Check.h"
#include "platform/local_channel.h"

namespace {

std::string PipeName() {
    return "\\\\.\\pipe\\YingceHelperCheck" + std::to_string(::GetCurrentProcessId()) + "-" +
           std::to_string(::GetTickCount());
}

bool RunningUnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace

void CheckLocalChannel() {
    const std::string name = PipeName();
    std::string error;
    platform::ChannelAccess access;
    access.groupName = "YingceHelperAdmins";
    auto listener = platform::ListenOnChannel(name, access, error);
    check::Expect(listener != nullptr, "the first listener takes the pipe: " + error);
    if (!listener) return;
    std::string second;
    const bool secondRefused = platform::ListenOnChannel(name, access, second) == nullptr;
    if (!secondRefused && RunningUnderWine())
        check::Skip("a second listener of the same name is refused", "Wine does not keep to first-instance pipes");
    else
        check::Expect(secondRefused, "a second listener of the same name is refused (first instance only)");

    std::unique_ptr<platform::ChannelConnection> served;
    std::thread accepting([&] { served = listener->Accept(); });
    auto window = platform::ConnectToChannel(name, {}, error);
    accepting.join();
    // Wine's test account is an administrator: it is let in.
    check::Expect(window != nullptr && served != nullptr, "a window of an administrator attaches: " + error);
    if (!window || !served) return;

    char got[16] = {};
    long read = -1;
    std::thread reading([&] { read = served->Read(got, sizeof(got)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the read waits meanwhile
    check::Expect(served->Write("hello", 5), "the service writes while its read waits");
    char back[8] = {};
    check::Expect(window->Read(back, sizeof(back)) == 5 && std::string(back, 5) == "hello",
                  "the window reads what the service wrote");
    check::Expect(window->Write("abc", 3), "the window writes");
    reading.join();
    check::Expect(read == 3 && std::string(got, 3) == "abc", "the service reads what the window wrote");

    std::thread waiting([&] { read = served->Read(got, sizeof(got)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    served->Close();
    waiting.join();
    check::Expect(read == 0, "a close ends a waiting read");
    window.reset();

    std::thread stopping([&] { served = listener->Accept(); });
    listener->Stop();
    stopping.join();
    check::Expect(served == nullptr, "a stopped listener accepts nothing");

    const std::string otherName = name + "-other";
    auto other = platform::ListenOnChannel(otherName, access, error);
    check::Expect(other != nullptr, "another pipe is listened on: " + error);
    std::string refusal;
    check::Expect(platform::ConnectToChannel(otherName, "YingceHelperNoSuchService", refusal) == nullptr,
                  "a window attaches only to the named service's pipe");
    check::Expect(!refusal.empty(), "and says why");
}
