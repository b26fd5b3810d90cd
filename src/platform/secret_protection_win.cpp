#include "platform/secret_protection.h"

#include "platform/win_text.h"
// windows.h first (win_text.h): wincrypt.h needs its types.
#include <wincrypt.h>

#include <limits>

namespace platform {
namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// The system's text in UTF-8 (win::ErrorText reads it as UTF-16), whatever the code page.
std::string LastErrorText(const std::string& what) { return win::ErrorText(what, ::GetLastError()); }

// Runs the data protection one way or the other; the input is not changed by either. The
// service's values are protected for the machine: any account of it could open them, so the
// data folder's ACL is what keeps them from other accounts.
std::optional<std::string> RunDataProtection(SecretScope scope, bool protect, const std::string& input,
                                             std::string* error) {
    if (input.size() > std::numeric_limits<DWORD>::max()) {
        SetError(error, "the value is too long to protect");
        return std::nullopt;
    }
    DATA_BLOB in{static_cast<DWORD>(input.size()), reinterpret_cast<BYTE*>(const_cast<char*>(input.data()))};
    DATA_BLOB out{0, nullptr};
    const DWORD scopeFlag = scope == SecretScope::kService ? CRYPTPROTECT_LOCAL_MACHINE : 0;
    const BOOL ok =
        protect
            ? ::CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN | scopeFlag, &out)
            : ::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    if (!ok) {
        const char* what = scope == SecretScope::kService ? "the protected value does not open on this machine"
                                                          : "the protected value does not open for this user";
        SetError(error, LastErrorText(protect ? "CryptProtectData failed" : what));
        return std::nullopt;
    }
    std::string result(reinterpret_cast<const char*>(out.pbData), out.cbData);
    ::SecureZeroMemory(out.pbData, out.cbData);
    ::LocalFree(out.pbData);
    return result;
}

}  // namespace

std::optional<std::string> ProtectBytes(const SecretKeeping& keeping, const std::string& plain, std::string* error) {
    return RunDataProtection(keeping.scope, true, plain, error);
}

std::optional<std::string> UnprotectBytes(const SecretKeeping& keeping, const std::string& protectedBytes,
                                          std::string* error) {
    return RunDataProtection(keeping.scope, false, protectedBytes, error);
}

std::optional<std::string> ProtectBytes(const std::string& plain, std::string* error) {
    return ProtectBytes(SecretKeeping{}, plain, error);
}

std::optional<std::string> UnprotectBytes(const std::string& protectedBytes, std::string* error) {
    return UnprotectBytes(SecretKeeping{}, protectedBytes, error);
}

}  // namespace platform
