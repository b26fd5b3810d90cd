/*
 * Reads the user's Internet settings, picks the HTTPS proxy out of their text and rewrites the
 * bypass list in curl's form. Taken first moves the strings WinHTTP allocated into wstrings and
 * frees them; HttpsEntry and BypassList then split the copies with ForEachEntry. A failed query
 * gives both fields empty.
 */
#include "platform/system_proxy.h"
#include "platform/win_text.h"
// After windows.h (win_text.h).
#include <winhttp.h>

namespace platform {

namespace {

// The entries of a setting, separated by semicolons or white space.
template <typename Visit>
void ForEachEntry(const std::wstring& text, Visit visit) {
    size_t start = 0;
    // After a trailing separator start equals the size; substr then gives an empty entry, which is
    // skipped.
    while (start <= text.size()) {
        const size_t end = text.find_first_of(L"; \t\r\n", start);
        const std::wstring entry = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!entry.empty()) visit(entry);
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
}

// "host:port" for every protocol, or "http=host:port;https=host:port;...": the https one.
std::wstring HttpsEntry(const std::wstring& setting) {
    if (setting.find(L'=') == std::wstring::npos) {
        std::wstring first;
        ForEachEntry(setting, [&first](const std::wstring& entry) {
            if (first.empty()) first = entry;
        });
        return first;
    }
    std::wstring https;
    ForEachEntry(setting, [&https](const std::wstring& entry) {
        // Cuts the 6 characters of "https=": "http=a:80;https=b:443" gives "b:443". Without such
        // an entry the result stays empty, which means no proxy.
        if (https.empty() && entry.rfind(L"https=", 0) == 0) https = entry.substr(6);
    });
    return https;
}

std::wstring BypassList(const std::wstring& setting) {
    std::wstring list;
    ForEachEntry(setting, [&list](std::wstring entry) {
        if (entry == L"<local>") return;
        if (entry.rfind(L"*.", 0) == 0) entry = entry.substr(2);
        // Looked at after the prefix is cut, so only a wildcard elsewhere, as in "10.*", drops the
        // entry.
        if (entry.empty() || entry.find(L'*') != std::wstring::npos) return;
        if (!list.empty()) list += L',';
        list += entry;
    });
    return list;
}

std::wstring Taken(LPWSTR& text) {
    std::wstring value = text ? text : L"";
    if (text) ::GlobalFree(text);
    text = nullptr;
    return value;
}

}  // namespace

SystemProxy SystemHttpsProxy() {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (!::WinHttpGetIEProxyConfigForCurrentUser(&config)) return {};
    // The value is not needed, but the string is still the caller's to free.
    Taken(config.lpszAutoConfigUrl);
    const std::wstring proxy = Taken(config.lpszProxy);
    const std::wstring bypass = Taken(config.lpszProxyBypass);
    return {win::Narrow(HttpsEntry(proxy)), win::Narrow(BypassList(bypass))};
}

}  // namespace platform
