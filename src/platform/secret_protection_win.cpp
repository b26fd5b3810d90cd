#include "platform/secret_protection.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: wincrypt.h needs its types.
#include <wincrypt.h>

#include <limits>

namespace platform {
namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string LastErrorText(const std::string& what) {
    const DWORD code = ::GetLastError();
    char* buffer = nullptr;
    const DWORD length =
        ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text = what + ": (" + std::to_string(code) + ")";
    if (length > 0 && buffer) {
        std::string message(buffer, length);
        while (!message.empty() && (message.back() == '\r' || message.back() == '\n')) message.pop_back();
        text += " " + message;
    }
    if (buffer) ::LocalFree(buffer);
    return text;
}

// Runs the user's data protection one way or the other; the input is not changed by either.
std::optional<std::string> RunDataProtection(bool protect, const std::string& input, std::string* error) {
    if (input.size() > std::numeric_limits<DWORD>::max()) {
        SetError(error, "the value is too long to protect");
        return std::nullopt;
    }
    DATA_BLOB in{static_cast<DWORD>(input.size()), reinterpret_cast<BYTE*>(const_cast<char*>(input.data()))};
    DATA_BLOB out{0, nullptr};
    const BOOL ok =
        protect ? ::CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)
                : ::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    if (!ok) {
        SetError(error, LastErrorText(protect ? "CryptProtectData failed"
                                              : "the protected value does not open for this user"));
        return std::nullopt;
    }
    std::string result(reinterpret_cast<const char*>(out.pbData), out.cbData);
    ::SecureZeroMemory(out.pbData, out.cbData);
    ::LocalFree(out.pbData);
    return result;
}

}  // namespace

std::optional<std::string> ProtectBytes(const std::string& plain, std::string* error) {
    return RunDataProtection(true, plain, error);
}

std::optional<std::string> UnprotectBytes(const std::string& protectedBytes, std::string* error) {
    return RunDataProtection(false, protectedBytes, error);
}

}  // namespace platform
