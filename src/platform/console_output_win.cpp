#include "platform/console_output.h"

#include <windows.h>

#include <cstdio>

namespace platform {

void UseParentConsole() {
    // Started from Explorer or the task scheduler there is no console to attach to; the exit
    // code still tells the caller how it went.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    SetConsoleOutputCP(CP_UTF8);
    [[maybe_unused]] FILE* out = std::freopen("CONOUT$", "w", stdout);
    [[maybe_unused]] FILE* err = std::freopen("CONOUT$", "w", stderr);
}

}  // namespace platform
