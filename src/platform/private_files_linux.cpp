/*
 * Creates, opens, replaces and removes files through POSIX calls that refuse or remove a symbolic
 * link in the last path component instead of following it. Removal works relative to open folder
 * descriptors: RemoveTree opens the parent, RemoveAt handles one name in it, and EmptyFolder calls
 * RemoveAt for each entry of a folder. The open functions check the type on the descriptor they
 * already hold, so the file checked is the file returned. Failures are reported through SetError
 * with the errno text.
 */
#include "platform/private_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

void SetError(std::string* error, const std::string& what, int code) {
    if (error) *error = what + ": (" + std::to_string(code) + ") " + std::strerror(code);
}

// A tree deeper than this is not the program's own: it is left rather than followed down.
constexpr int kMaxDepth = 64;

struct SplitPath {
    std::string parent;
    std::string name;
};

// "/tmp/a/" gives "/tmp" and "a", a bare "a" gives "." and "a", and "/" gives "/" with an empty
// name, which RemoveTree refuses.
SplitPath Split(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool RemoveAt(int folder, const char* name, const std::string& shown, int depth, std::string* error);

// Empties the folder open as `fd`; entries are looked at through the handle only.
bool EmptyFolder(int fd, const std::string& shown, int depth, std::string* error) {
    // closedir also closes the descriptor given to fdopendir, so the listing gets a duplicate and
    // `fd` stays usable for RemoveAt and for the caller's own close.
    const int listed = ::dup(fd);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0) ::close(listed);
        SetError(error, shown, errno);
        return false;
    }
    bool ok = true;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        // RemoveAt stands before `&& ok` so that the remaining entries are still removed after one
        // fails; *error then tells of the last failure.
        ok = RemoveAt(fd, entry->d_name, shown + "/" + entry->d_name, depth + 1, error) && ok;
    }
    ::closedir(dir);
    return ok;
}

bool RemoveAt(int folder, const char* name, const std::string& shown, int depth, std::string* error) {
    struct stat info {};
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return true;
        SetError(error, shown, errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        // The top is depth 0, so folders down to depth 64 are entered and one at 65 is refused.
        if (depth > kMaxDepth) {
            SetError(error, shown, ELOOP);
            return false;
        }
        // The entry may have changed since fstatat. O_NOFOLLOW and O_DIRECTORY make the open fail
        // for a link or a file, and from here on the descriptor, not the name, decides which
        // folder is emptied.
        const int fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            const bool emptied = EmptyFolder(fd, shown, depth, error);
            ::close(fd);
            if (!emptied) return false;
            // Something else may have removed the folder meanwhile; ENOENT is the wanted result
            // too.
            if (::unlinkat(folder, name, AT_REMOVEDIR) == 0 || errno == ENOENT) return true;
            SetError(error, shown, errno);
            return false;
        }
        // Swapped for a link or a file since it was looked at: removed as what it is now.
        if (errno != ELOOP && errno != ENOTDIR) {
            SetError(error, shown, errno);
            return false;
        }
    }
    if (::unlinkat(folder, name, 0) == 0 || errno == ENOENT) return true;
    SetError(error, shown, errno);
    return false;
}

}  // namespace

std::string MakeFreshFolder(const std::string& parent, const std::string& prefix, std::string* error) {
    // mkdtemp overwrites the six X in place, so `pattern` holds the real path afterwards.
    std::string pattern = parent + "/" + prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        SetError(error, parent, errno);
        return {};
    }
    return pattern;
}

bool RemoveTree(const std::string& path, std::string* error) {
    const SplitPath split = Split(path);
    // These names do not denote an entry that can be removed from its parent, so they are refused
    // before anything is opened.
    if (split.name.empty() || split.name == "." || split.name == "..") {
        SetError(error, path, EINVAL);
        return false;
    }
    const int parent = ::open(split.parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        if (errno == ENOENT) return true;
        SetError(error, split.parent, errno);
        return false;
    }
    const bool removed = RemoveAt(parent, split.name.c_str(), path, 0, error);
    ::close(parent);
    return removed;
}

int CreateFreshFile(const std::string& path, unsigned mode, std::string* error) {
    // O_EXCL makes the open fail when the name exists, even as a link whose target is missing.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) SetError(error, path, errno);
    return fd;
}

int OpenPlainFile(const std::string& path, bool append, std::string* error) {
    // The type is known only after fstat, so O_NONBLOCK keeps the open itself from waiting on
    // something like a device. F_SETFL below replaces the status flags as a set, which is why
    // O_APPEND is given again there.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : 0));
    if (fd < 0) {
        SetError(error, path, errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        SetError(error, path + " is not a plain file", EINVAL);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, append ? O_APPEND : 0);  // no longer non-blocking: it is a plain file
    return fd;
}

int OpenForAppend(const std::string& path, unsigned mode, std::string* error) {
    // Without O_NONBLOCK, opening a FIFO for writing would wait until a reader came. `mode`
    // matters only when this call creates the file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                          static_cast<mode_t>(mode));
    if (fd < 0) {
        SetError(error, path, errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        SetError(error, path + " is not a plain file", EINVAL);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, O_APPEND);
    return fd;
}

// Bytes from 252 up are dropped, since % 36 would map them to 'a' to 'd' once more than the other
// letters; 251 still counts and gives '9'. A length of zero or less gives an empty string.
std::string RandomNamePart(int length) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string part;
    while (static_cast<int>(part.size()) < length) {
        unsigned char bytes[32];
        const ssize_t got = ::getrandom(bytes, sizeof bytes, 0);
        if (got <= 0) continue;  // interrupted; the kernel's pool is ready long after boot
        for (ssize_t i = 0; i < got && static_cast<int>(part.size()) < length; ++i)
            if (bytes[i] < 252) part += kLetters[bytes[i] % 36];  // 252 = 7 * 36: no letter favoured
    }
    return part;
}

bool ReplaceByRename(const std::string& from, const std::string& to, std::string* error) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    SetError(error, to, errno);
    return false;
}

// Covers the file, not the folder entry that names it. It belongs before ReplaceByRename, so the
// new name does not appear ahead of the bytes.
bool SyncToDisk(int fd) { return ::fsync(fd) == 0; }

bool ProcessRuns(long long processId) {
    // kill takes zero and negative ids as process groups, so they must not reach it.
    if (processId <= 0) return false;
    // Signal 0 only tests and delivers nothing. EPERM means that the process exists but belongs to
    // another account. A process that has ended but was not yet waited for still counts as
    // running.
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

}  // namespace platform
