#include "platform/program_start.h"

#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace platform {
namespace {

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

std::string ErrnoText(const std::string& what, int code) {
    return what + ": (" + std::to_string(code) + ") " + std::strerror(code);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Size and SHA-256 of what the descriptor reads from its start.
bool HashOf(int fd, std::uint64_t* size, std::string* digest) {
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    unsigned char buffer[65536];
    *size = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(*size));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        crypto_hash_sha256_update(&state, buffer, static_cast<unsigned long long>(got));
        *size += static_cast<std::uint64_t>(got);
    }
    digest->assign(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256_final(&state, reinterpret_cast<unsigned char*>(digest->data()));
    return true;
}

// The program behind the descriptor, in a session of its own (it outlives this one and its
// terminal). Started through /proc/self/fd, so what runs is the file that was hashed, whatever
// the path names by now; the descriptor stays open in the new program (a script's interpreter
// reads it there) and nowhere else.
int SpawnFrom(int fd, const std::string& path) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, fd);  // the same number: close-on-exec cleared
    const std::string opened = "/proc/self/fd/" + std::to_string(fd);
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int code = ::posix_spawn(&pid, opened.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return code;
}

}  // namespace

const char* ExecutableSuffix() { return ""; }

bool StartVerifiedProgram(const std::string& path, std::uint64_t size, const std::string& sha256, std::string* error) {
    if (sodium_init() < 0) {
        SetError(error, "libsodium could not be initialised");
        return false;
    }
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0) {
        SetError(error, ErrnoText(path, errno));
        return false;
    }
    std::uint64_t found = 0;
    std::string digest;
    if (!S_ISREG(info.st_mode) || !HashOf(file.get(), &found, &digest)) {
        SetError(error, path + ": cannot be read");
        return false;
    }
    if (found != size || digest != sha256) {
        SetError(error, path + ": not the program that was verified (" + std::to_string(found) + " bytes, " +
                            std::to_string(size) + " verified); it is not started");
        return false;
    }
    const int code = SpawnFrom(file.get(), path);
    if (code == 0) return true;
    SetError(error, ErrnoText(path, code));
    return false;
}

}  // namespace platform
