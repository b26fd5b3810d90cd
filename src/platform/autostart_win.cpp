/*
 * Keeps each autostart entry as a string value in a registry key: the value's name is the entry's
 * name, its data the command line. Each operation opens the key through OpenKey with only the
 * access it needs, checks get() and makes one registry call. When opening fails, *error is already
 * filled in, so the operation just returns false. The key is closed when the OpenKey object goes
 * out of scope.
 */
#include "platform/autostart.h"

#include "platform/win_text.h"

namespace platform {
namespace {

using win::ErrorText;
using win::SetError;
using win::Widen;

// The root is one of the predefined handles, which need no closing; only the key opened below it
// does.
struct KeyPath {
    HKEY root = nullptr;
    std::wstring subKey;
};

// Splits at the first backslash: "HKLM\SOFTWARE\X" gives the root HKLM and the subkey
// "SOFTWARE\X". Without a backslash the whole text is the root and the subkey stays empty, which
// means the root key itself. The root names are compared with case, so "hklm" is refused.
bool ParsePlace(const std::string& place, KeyPath* path, std::string* error) {
    const auto slash = place.find('\\');
    const std::string root = place.substr(0, slash);
    if (root == "HKEY_LOCAL_MACHINE" || root == "HKLM") {
        path->root = HKEY_LOCAL_MACHINE;
    } else if (root == "HKEY_CURRENT_USER" || root == "HKCU") {
        path->root = HKEY_CURRENT_USER;
    } else {
        SetError(error, "not a registry key: " + place);
        return false;
    }
    path->subKey = slash == std::string::npos ? std::wstring() : Widen(place.substr(slash + 1));
    return true;
}

// Owns the opened key. A constructor cannot return a failure, so callers must check get() for null
// before using it.
class OpenKey {
public:
    OpenKey(const std::string& place, REGSAM access, std::string* error) {
        KeyPath path;
        if (!ParsePlace(place, &path, error)) return;
        // Opened, never created: a system without the key is not one to write it on.
        const LSTATUS status = ::RegOpenKeyExW(path.root, path.subKey.c_str(), 0, access, &key_);
        if (status != ERROR_SUCCESS) {
            // Null marks the failure for get() and keeps the destructor from closing anything.
            key_ = nullptr;
            SetError(error, ErrorText("RegOpenKeyEx " + place, static_cast<DWORD>(status)));
        }
    }
    ~OpenKey() {
        if (key_) ::RegCloseKey(key_);
    }
    // A copy would close the same key twice.
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// A path with a space is quoted: unquoted, Windows would try "C:\Program.exe" first.
std::wstring CommandArgument(const std::string& text) {
    // An empty argument is quoted as well, or it would disappear between the spaces of the command
    // line.
    const std::wstring wide = Widen(text);
    if (!wide.empty() && wide.find_first_of(L" \t") == std::wstring::npos) return wide;
    return L"\"" + wide + L"\"";
}

}  // namespace

std::string SystemAutostartPlace() { return "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"; }

bool AutostartEntryExists(const std::string& place, const std::string& name, bool* exists, std::string* error) {
    const OpenKey key(place, KEY_QUERY_VALUE, error);
    if (!key.get()) return false;
    // The null pointers ask for neither type nor data, only whether the value exists.
    const LSTATUS status = ::RegQueryValueExW(key.get(), Widen(name).c_str(), nullptr, nullptr, nullptr, nullptr);
    // "Not found" is a valid answer here, not an error; other codes leave *exists untouched.
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) {
        *exists = status == ERROR_SUCCESS;
        return true;
    }
    SetError(error, ErrorText("RegQueryValueEx", static_cast<DWORD>(status)));
    return false;
}

bool WriteAutostartEntry(const std::string& place, const std::string& name, const std::string& program,
                         const std::vector<std::string>& arguments, std::string* error) {
    const OpenKey key(place, KEY_SET_VALUE, error);
    if (!key.get()) return false;
    std::wstring command = CommandArgument(program);
    for (const std::string& argument : arguments) command += L" " + CommandArgument(argument);
    // The size is in bytes and includes the terminating null, as REG_SZ requires: "ab" takes (2 +
    // 1) * 2 = 6.
    const DWORD bytes = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
    // Setting a value that already exists replaces it, so no removal is needed first.
    const LSTATUS status = ::RegSetValueExW(key.get(), Widen(name).c_str(), 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(command.c_str()), bytes);
    if (status == ERROR_SUCCESS) return true;
    SetError(error, ErrorText("RegSetValueEx", static_cast<DWORD>(status)));
    return false;
}

bool RemoveAutostartEntry(const std::string& place, const std::string& name, std::string* error) {
    const OpenKey key(place, KEY_SET_VALUE, error);
    if (!key.get()) return false;
    const LSTATUS status = ::RegDeleteValueW(key.get(), Widen(name).c_str());
    // A value that is already gone leaves the key as the caller wants it.
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return true;
    SetError(error, ErrorText("RegDeleteValue", static_cast<DWORD>(status)));
    return false;
}

}  // namespace platform
