// Secret protection, autostart and the database defaults.
#include <windows.h>
// windows.h first.
#include <wincrypt.h>

#include "Check.h"
#include "platform/autostart.h"
#include "platform/database_defaults.h"
#include "platform/secret_protection.h"
#include "platform/storage_defaults.h"
#include "platform/win_privilege.h"
#include "platform/win_text.h"

namespace {

const char* const kRunKey = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring ReadRunValue(const std::wstring& name) {
    wchar_t buffer[1024] = {};
    // In bytes, not characters, as the registry call counts: 1024 wide characters give 2048.
    DWORD size = sizeof buffer;
    if (::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", name.c_str(),
                       RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return L"<none>";
    return buffer;
}

// Keeps two outcomes apart: the query itself must succeed, checked here, while the presence of the
// value comes back as the result. An absent value is therefore expected to be reported as a
// successful query with exists left false.
bool Exists(const std::string& place, const std::string& name) {
    bool exists = false;
    std::string error;
    check::Expect(platform::AutostartEntryExists(place, name, &exists, &error), "query: " + error);
    return exists;
}

}  // namespace

void CheckSecretProtection() {
    const std::string secret = "密码;}\x01 with bytes";
    std::string error;
    const auto protectedBytes = platform::ProtectBytes(secret, &error);
    check::Expect(protectedBytes && *protectedBytes != secret, "protected: " + error);
    if (!protectedBytes) return;
    const auto plain = platform::UnprotectBytes(*protectedBytes, &error);
    check::Expect(plain && *plain == secret, "round trip: " + error);

    std::string damaged = *protectedBytes;
    damaged[damaged.size() / 2] ^= 0x5A;
    check::Expect(!platform::UnprotectBytes(damaged, &error), "damaged bytes do not open");

    // Protected under another key (extra entropy): what another user's value looks like here.
    DATA_BLOB in{static_cast<DWORD>(secret.size()), reinterpret_cast<BYTE*>(const_cast<char*>(secret.data()))};
    char salt[] = "another key";
    DATA_BLOB entropy{sizeof salt, reinterpret_cast<BYTE*>(salt)};
    DATA_BLOB out{};
    check::Expect(::CryptProtectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out),
                  "protected under another key");
    const std::string foreign(reinterpret_cast<const char*>(out.pbData), out.cbData);
    ::LocalFree(out.pbData);
    error.clear();
    check::Expect(!platform::UnprotectBytes(foreign, &error) && !error.empty(),
                  "a value of another key does not open and says why");
    check::Skip("a value of another Windows user", "a Wine prefix has one user");

    // The service's scope: the machine's data protection, whatever account opens it.
    const platform::SecretKeeping service{platform::SecretScope::kService, "C:\\ProgramData\\data"};
    const auto machineBytes = platform::ProtectBytes(service, secret, &error);
    check::Expect(machineBytes && *machineBytes != secret, "protected for the machine: " + error);
    if (!machineBytes) return;
    const auto machinePlain = platform::UnprotectBytes(service, *machineBytes, &error);
    check::Expect(machinePlain && *machinePlain == secret, "machine-scope round trip: " + error);
    std::string damagedMachine = *machineBytes;
    damagedMachine[damagedMachine.size() / 2] ^= 0x5A;
    check::Expect(!platform::UnprotectBytes(service, damagedMachine, &error),
                  "damaged machine-scope bytes do not open");
}

void CheckAutostart() {
    // The Run key of the current user in the temporary prefix stands in for the machine's.
    HKEY key = nullptr;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (key) ::RegCloseKey(key);
    const std::string name = "澄枫映册助手1.5";
    const std::wstring wideName = platform::win::Widen(name);
    std::string error;
    check::Expect(platform::RemoveAutostartEntry(kRunKey, name, &error), "removing an absent value is no failure");
    check::Expect(!Exists(kRunKey, name), "absent at first");
    check::Expect(platform::WriteAutostartEntry(kRunKey, name, "C:\\Program Files\\澄枫\\yingce.exe",
                                                {"-KivSrv", "5000"}, &error),
                  "written: " + error);
    check::Expect(Exists(kRunKey, name), "present after writing");
    check::Expect(ReadRunValue(wideName) == L"\"C:\\Program Files\\澄枫\\yingce.exe\" -KivSrv 5000",
                  "the value starts the program with -KivSrv 5000, its path quoted");
    check::Expect(platform::WriteAutostartEntry(kRunKey, name, "C:\\App\\yingce.exe", {"-KivSrv", "5000"}, &error) &&
                      ReadRunValue(wideName) == L"C:\\App\\yingce.exe -KivSrv 5000",
                  "a path without spaces stays as it is");
    check::Expect(platform::RemoveAutostartEntry(kRunKey, name, &error), "removed: " + error);
    check::Expect(!Exists(kRunKey, name), "absent after removing");

    ::RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", wideName.c_str(), REG_SZ,
                      L"other", 12);
    check::Expect(Exists(kRunKey, name), "a value written by hand counts as present");
    platform::RemoveAutostartEntry(kRunKey, name, &error);

    bool exists = false;
    error.clear();
    check::Expect(
        !platform::AutostartEntryExists("HKEY_CURRENT_USER\\Software\\NoSuchKeyOfYingce", name, &exists, &error) &&
            !error.empty(),
        "a missing key is never created and is an error");
    check::Expect(!platform::AutostartEntryExists("C:\\folder", name, &exists, &error), "a place that is no key");
}

void CheckDefaults() {
    check::Expect(std::string(platform::DefaultOdbcDriver()) == "SQL Server", "ODBC driver \"SQL Server\"");
    check::Expect(platform::HasOsAuthentication(), "Windows login available");
    check::Expect(
        std::string(platform::DefaultPictureFolderRoot()) == "D:\\澄枫软件" && platform::FolderSeparator() == '\\',
        "picture folder proposed under D:\\澄枫软件");
}

namespace {

// Whether the token has the privilege switched on now.
bool PrivilegeOn(const wchar_t* name) {
    // TOKEN_QUERY is enough to read the state. A token that cannot be opened reports the privilege
    // as off.
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    LUID luid{};
    ::LookupPrivilegeValueW(nullptr, name, &luid);
    PRIVILEGE_SET set{};
    // PrivilegeCheck looks for privileges that are enabled, so one that the token holds but has
    // switched off gives FALSE.
    set.PrivilegeCount = 1;
    set.Privilege[0].Luid = luid;
    BOOL on = FALSE;
    ::PrivilegeCheck(token, &set, &on);
    ::CloseHandle(token);
    return on;
}

}  // namespace

// The clock's privilege is on for the call that sets the clock and off again afterwards (the
// clock itself is never set here).
void CheckPrivilege() {
    const wchar_t* name = L"SeSystemtimePrivilege";
    // The state is remembered because the privilege may be on already. Afterwards it has to match
    // this state, which is not the same as being off.
    const bool before = PrivilegeOn(name);
    {
        // The inner block ends the object's life before the state is compared again; its
        // destructor is what puts the privilege back.
        const platform::win::ScopedPrivilege privilege(name);
        if (!privilege.Enabled()) {
            check::Skip("privilege switched on", "this token does not hold it");
            return;
        }
        check::Expect(PrivilegeOn(name), "switched on inside the scope");
    }
    check::Expect(PrivilegeOn(name) == before, "put back as it was after the scope");
    if (!before) check::Pass("not left on");
}
