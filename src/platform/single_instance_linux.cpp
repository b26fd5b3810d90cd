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

// A folder every user can create files in and nobody can remove another's (sticky).
std::string LockFolder() {
    if (const char* chosen = std::getenv("YINGCE_LOCK_DIR"); chosen && *chosen) return chosen;
    if (::access("/run/lock", W_OK | X_OK) == 0) return "/run/lock";
    return "/tmp";
}

}  // namespace

std::unique_ptr<SingleInstanceToken> AcquireSingleInstance(const std::string& name) {
    const std::string path = LockFolder() + "/" + name + ".lock";
    // Read access is all flock needs, so the file of another user's copy opens here too.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        // Made unreadable to this user: held by a copy that was started with other rights.
        if (errno == EACCES) return nullptr;
        return std::make_unique<SingleInstanceToken>();  // no lock file at all: do not block the start
    }
    ::fchmod(fd, 0644);  // whatever the umask: the next user must be able to open it
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FlockToken>(fd);
}

}  // namespace platform
