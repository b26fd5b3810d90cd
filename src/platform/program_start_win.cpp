#include "platform/program_start.h"

#include "platform/win_text.h"
// windows.h first (win_text.h).
#include <shellapi.h>

namespace platform {

const char* ExecutableSuffix() { return ".exe"; }

bool StartProgram(const std::string& path, std::string* error) {
    const std::wstring file = win::Widen(path);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (::ShellExecuteExW(&info)) return true;
    win::SetError(error, win::ErrorText("ShellExecuteEx " + path, ::GetLastError()));
    return false;
}

}  // namespace platform
