#include "platform/service_places.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace platform {
namespace {

class FlockServiceLock final : public ServiceLock {
public:
    explicit FlockServiceLock(int fd) : fd_(fd) {}
    ~FlockServiceLock() override { ::close(fd_); }

private:
    int fd_;
};

const char* EnvValue(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// Ours when it is a plain file of this account: only then may its lock mean anything.
bool OwnPlainFile(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

// Opened (made when absent) without following a link; mode 0600 so that no other account can
// open it and hold its lock.
int OpenLockFile(const std::string& path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
}

std::string ProcessName(long pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace

std::string ServiceRuntimeFolder() {
    if (const char* chosen = EnvValue("YINGCE_RUNTIME_DIR")) return chosen;
    return "/run/yingce-helper";
}

std::string ServiceAdminGroup() { return "yingce-helper"; }

bool ServiceInstalled() {
    if (const char* chosen = EnvValue("YINGCE_SERVICE_INSTALLED")) return std::strcmp(chosen, "0") != 0;
    return ::access("/lib/systemd/system/yingce-helper.service", F_OK) == 0 ||
           ::access("/etc/systemd/system/yingce-helper.service", F_OK) == 0;
}

std::unique_ptr<ServiceLock> AcquireServiceLock(const std::string& runtimeFolder, std::string& why) {
    const std::string path = runtimeFolder + "/service.lock";
    int fd = OpenLockFile(path);
    if (fd >= 0 && !OwnPlainFile(fd)) {
        ::close(fd);
        fd = -1;
        errno = EPERM;
    }
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == ELOOP || errno == ENXIO || errno == EISDIR)) {
        // Planted by another account or of another kind: the folder is the service's, so the
        // name is taken back.
        if (::unlink(path.c_str()) != 0 && ::rmdir(path.c_str()) != 0) {
            why = path + ": " + std::strerror(errno);
            return nullptr;
        }
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    if (fd < 0) {
        why = path + ": " + std::strerror(errno);
        return nullptr;
    }
    ::fchmod(fd, 0600);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        why = path + ": held by another running service";
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FlockServiceLock>(fd);
}

ServiceProcess CheckServiceProcess(long pid, const std::string& runtimeFolder) {
    if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) return ServiceProcess::Gone;
    // A process id is used again once its process ended: the one there now must be this program.
    const std::string name = ProcessName(pid);
    if (!name.empty() && name != ProcessName(::getpid())) return ServiceProcess::Gone;
    // The service's account and root can also see whether the lock is held.
    const int fd = ::open((runtimeFolder + "/service.lock").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        const bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
        ::close(fd);
        if (free) return ServiceProcess::Gone;
    }
    return ServiceProcess::Running;
}

long CurrentProcessId() { return static_cast<long>(::getpid()); }

}  // namespace platform
