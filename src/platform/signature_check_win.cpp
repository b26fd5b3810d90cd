#include "platform/signature_check.h"

#include "platform/win_text.h"
// windows.h first (win_text.h): the trust headers need its types.
#include <softpub.h>
#include <wintrust.h>

namespace platform {

bool UsesDetachedSignature() { return false; }

// The Authenticode signature of the file itself; the detached signature and the key are
// not used here.
bool VerifyProgramSignature(const std::string& filePath, const std::string&, const std::string&,
                            std::string* error) {
    const std::wstring path = win::Widen(filePath);
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    if (status == ERROR_SUCCESS) return true;
    win::SetError(error, win::ErrorText("the program's signature is not trusted", static_cast<DWORD>(status)));
    return false;
}

}  // namespace platform
