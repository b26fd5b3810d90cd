#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::string LockFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return runtime;
    return "/tmp";
}

}  // namespace

std::unique_ptr<SingleInstanceToken> AcquireSingleInstance(const std::string& name) {
    const std::string folder = LockFolder();
    ::mkdir(folder.c_str(), 0700);
    // The user id keeps two users of a shared /tmp apart.
    const std::string path = folder + "/" + name + "-" + std::to_string(::getuid()) + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return std::make_unique<SingleInstanceToken>();  // no lock file: do not block the start
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FlockToken>(fd);
}

}  // namespace platform
