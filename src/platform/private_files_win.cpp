/*
 * Does the same file work through Win32 calls, with UTF-8 paths turned into backslash form and
 * widened before each call. The three open functions differ only in disposition and flags and
 * share OpenPlain, which checks the opened handle and passes it to Descriptor to become a C
 * runtime descriptor. RemoveTree recurses by full path through RemoveWide, and DeleteEntry removes
 * each single file, link or emptied folder. Error texts come from GetLastError, so it has to be
 * read before another call can change it.
 */
#include "platform/private_files.h"

#include "platform/win_text.h"
// windows.h first (win_text.h).
#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>

namespace platform {
namespace {

// RemoveTree starts at depth 0, so a real folder at depth 65 is the first one refused.
constexpr int kMaxDepth = 64;

std::string Native(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Call it directly after the failed system call, since it takes the reason from GetLastError. The
// constant false lets callers return it as their own result.
bool Fail(std::string* error, const std::string& what) {
    win::SetError(error, win::ErrorText(what, ::GetLastError()));
    return false;
}

// Either the name itself or a folder on the way to it is missing; for removal both mean that
// nothing is left to do.
bool Gone(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// A read-only file would refuse deletion; the attribute goes first.
bool DeleteEntry(const std::wstring& path, DWORD attributes, const std::string& shown, std::string* error) {
    if (attributes & FILE_ATTRIBUTE_READONLY)
        ::SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    // A reparse point that is a folder (a junction, a folder link) goes with RemoveDirectory,
    // which removes the link itself and never touches what it points to.
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str())) return true;
    if (Gone(::GetLastError())) return true;
    return Fail(error, shown);
}

// The attributes are those of the reparse point itself, not of its target. A junction carries both
// the reparse and the directory flag, so `link` has to be tested first or the walk would enter the
// target.
bool RemoveWide(const std::wstring& path, const std::string& shown, int depth, std::string* error) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Gone(::GetLastError()) || Fail(error, shown);
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (link || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return DeleteEntry(path, attributes, shown, error);
    if (depth > kMaxDepth) {
        win::SetError(error, shown + ": too deep");
        return false;
    }
    WIN32_FIND_DATAW found{};
    // A folder that cannot be listed is not reported here: `ok` stays true and RemoveDirectoryW in
    // DeleteEntry then fails if the folder still holds something.
    const HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &found);
    bool ok = true;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            // The call comes before `&& ok`, so one entry that cannot be removed does not stop the
            // others from going.
            ok = RemoveWide(path + L"\\" + name, shown + "\\" + win::Narrow(name), depth + 1, error) && ok;
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    // After a failure below, the folder is not tried, which keeps the entry's own error in *error
    // instead of "not empty".
    return ok && DeleteEntry(path, attributes, shown, error);
}

// Takes over the handle: on success closing the descriptor closes it too, on failure it is closed
// here, so the caller must not touch it again. _O_BINARY turns off the translation of line ends.
int Descriptor(HANDLE handle, int flags, const std::string& shown, std::string* error) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        win::SetError(error, shown + ": no descriptor for the file");
    }
    return fd;
}

// Opens without following a reparse point; what is opened must be a plain file.
int OpenPlain(const std::string& path, DWORD access, DWORD disposition, int flags, std::string* error) {
    const std::string native = Native(path);
    // While the handle is open, others may read, rename or delete the file, but an attempt to open
    // it for writing fails with a sharing violation.
    const HANDLE handle =
        ::CreateFileW(win::Widen(native).c_str(), access, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, disposition,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        Fail(error, native);
        return -1;
    }
    // Asked of the handle rather than the path, so the answer holds for the very file that was
    // opened, even if the name changes meanwhile.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        ::CloseHandle(handle);
        win::SetError(error, native + " is not a plain file");
        return -1;
    }
    return Descriptor(handle, flags, native, error);
}

}  // namespace

std::string MakeFreshFolder(const std::string& parent, const std::string& prefix, std::string* error) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string path = Native(parent + "/" + prefix + RandomNamePart(10));
        if (::CreateDirectoryW(win::Widen(path).c_str(), nullptr)) return path;
        // Only a name already in use is worth another try with new random characters. Other
        // errors, such as a missing parent, would come back each time and end the loop at once.
        if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            Fail(error, path);
            return {};
        }
    }
    win::SetError(error, parent + ": no fresh name found");
    return {};
}

bool RemoveTree(const std::string& path, std::string* error) {
    const std::string native = Native(path);
    return RemoveWide(win::Widen(native), native, 0, error);
}

int CreateFreshFile(const std::string& path, unsigned, std::string* error) {
    // CREATE_NEW with the reparse point itself opened: a link under the name is "there".
    return OpenPlain(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, _O_RDWR, error);
}

int OpenPlainFile(const std::string& path, bool append, std::string* error) {
    // Appending is a matter of the descriptor: _O_APPEND makes the C runtime move to the end
    // before each write, while the handle itself has ordinary write access.
    return OpenPlain(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, _O_RDWR | (append ? _O_APPEND : 0), error);
}

int OpenForAppend(const std::string& path, unsigned, std::string* error) {
    // OPEN_ALWAYS opens an existing file with its contents kept and creates an absent one. The
    // mode is ignored, as in CreateFreshFile.
    return OpenPlain(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, _O_RDWR | _O_APPEND, error);
}

std::string RandomNamePart(int length) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string part;
    while (static_cast<int>(part.size()) < length) {
        unsigned char bytes[32];
        // Zero is success; otherwise the buffer is not used and a new batch is asked for. Bytes of
        // 252 and above are skipped to keep the 36 letters equally likely, so a batch may yield
        // fewer than 32 characters.
        if (::BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) continue;
        for (unsigned char byte : bytes)
            if (byte < 252 && static_cast<int>(part.size()) < length) part += kLetters[byte % 36];
    }
    return part;
}

bool ReplaceByRename(const std::string& from, const std::string& to, std::string* error) {
    const std::string target = Native(to);
    // Without a flag that allows copying, a move of a file to another volume fails instead of
    // turning into a copy. Write-through holds the return back until the move has reached the
    // disk.
    if (::MoveFileExW(win::Widen(Native(from)).c_str(), win::Widen(target).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    return Fail(error, target);
}

bool SyncToDisk(int fd) { return ::_commit(fd) == 0; }

bool ProcessRuns(long long processId) {
    if (processId <= 0) return false;
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
    // Access denied means that a process with this id exists but may not be opened from here, so
    // it counts as running.
    if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;
    // A process handle becomes signalled when the process ends, so a wait of 0 ms times out only
    // while it runs. An ended process whose id is still held by an open handle therefore gives
    // false.
    const bool runs = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return runs;
}

}  // namespace platform
