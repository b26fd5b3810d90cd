/*
 * Converts between UTF-8 and the wide text of the Windows API, and words Windows error codes as
 * UTF-8 messages.
 */
#pragma once

// Text helpers of the Windows sources of the platform layer (included by *_win.cpp only).

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace platform::win {

inline std::wstring Widen(const std::string& utf8) {
    // The API treats a length of 0 as an error, so empty text is answered here.
    if (utf8.empty()) return {};
    // The first call, without a buffer, returns the size needed. As the length is given, no
    // terminating null is counted.
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

// Works in the same two steps as Widen: ask for the size, then fill.
inline std::string Narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

// "what: (code) system text" for a Windows error code.
inline std::string ErrorText(const std::string& what, DWORD code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer, hence
    // the cast and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 alone, as no
    // arguments are given.
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = what + ": (" + std::to_string(code) + ")";
    // A code the system has no text for leaves just "what: (code)".
    if (length > 0 && buffer) {
        std::string message = Narrow(std::wstring(buffer, length));
        while (!message.empty() && (message.back() == '\r' || message.back() == '\n')) message.pop_back();
        text += " " + message;
    }
    if (buffer) ::LocalFree(buffer);
    return text;
}

// A null error means the caller wants no text.
inline void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace platform::win
