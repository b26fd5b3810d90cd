#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {
namespace {

class FlockToken : public SingleInstanceToken {
public:
    explicit FlockToken(int fd) : fd_(fd) {}
    ~FlockToken() override { ::close(fd_); }

private:
    int fd_;
};

// A real folder (not a link) of this account that nobody else may write into.
bool OwnPrivateFolder(const std::string& folder) {
    struct stat info {};
    return !folder.empty() && folder[0] == '/' && ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
}

// The program's own folder, made when missing; one made group-writable by an earlier umask
// is closed, one of another account is not used.
bool MakePrivateFolder(const std::string& folder) {
    if (folder.empty()) return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
    if ((info.st_mode & 077) != 0) ::chmod(folder.c_str(), 0700);
    return OwnPrivateFolder(folder);
}

std::string LockFolder(const std::string& privateFolder) {
    if (const char* chosen = std::getenv("YINGCE_LOCK_DIR"); chosen && *chosen) return chosen;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && OwnPrivateFolder(runtime)) return runtime;
    return MakePrivateFolder(privateFolder) ? privateFolder : std::string();
}

// The lock file, never through a link; a file that is not this account's own (it could hold
// the lock for ever) is replaced by one that is.
int OpenLockFile(const std::string& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        struct stat info {};
        if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) return fd;
        if (fd >= 0) ::close(fd);
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
    }
    return -1;
}

}  // namespace

std::unique_ptr<SingleInstanceToken> AcquireSingleInstance(const std::string& name, const std::string& privateFolder) {
    const std::string folder = LockFolder(privateFolder);
    if (folder.empty()) return std::make_unique<SingleInstanceToken>();  // nowhere safe: do not block the start
    const int fd = OpenLockFile(folder + "/" + name + ".lock");
    if (fd < 0) return std::make_unique<SingleInstanceToken>();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FlockToken>(fd);
}

}  // namespace platform
