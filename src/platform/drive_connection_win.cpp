#include "platform/drive_connection.h"

#include "platform/win_text.h"
// windows.h first (win_text.h).
#include <winnetwk.h>

#include <cwctype>

namespace platform {

std::string DriveConnection(const std::string& drive) {
    const std::wstring name = win::Widen(drive);
    wchar_t remote[1024];
    DWORD length = sizeof remote / sizeof remote[0];
    if (::WNetGetConnectionW(name.c_str(), remote, &length) == NO_ERROR) return win::Narrow(remote);
    // A SUBST drive: its device is "\??\" followed by the folder it names ("C:\pictures", or
    // "UNC\server\share" for a share). A disk's device is "\Device\...": nothing to propose.
    wchar_t device[1024];
    if (::QueryDosDeviceW(name.c_str(), device, sizeof device / sizeof device[0]) > 0) {
        const std::wstring target = device;
        const std::wstring prefix =
            L"\\?"
            L"?\\";  // split: "??\" would read as a trigraph
        if (target.rfind(prefix, 0) != 0) return {};
        const std::wstring folder = target.substr(prefix.size());
        if (folder.rfind(L"UNC\\", 0) == 0) return win::Narrow(L"\\\\" + folder.substr(4));
        if (folder.size() >= 2 && folder[1] == L':' && std::iswalpha(folder[0])) return win::Narrow(folder);
    }
    return {};
}

}  // namespace platform
