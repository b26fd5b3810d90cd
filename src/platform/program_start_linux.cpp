#include "platform/program_start.h"

#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/mman.h>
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
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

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

#ifdef MFD_EXEC
constexpr unsigned kMemoryFileExec = MFD_EXEC;
#else
constexpr unsigned kMemoryFileExec = 0x0010U;
#endif

// Copies at most `limit` bytes of the file into a new memory file and seals it: from then on
// no descriptor anywhere can write, grow or shrink it. Returns the memory file, -1 with errno.
int SealedCopy(int file, std::uint64_t limit) {
    // Asked for as executable where the kernel knows the flag (it may make memory files
    // non-executable by default); older kernels refuse the unknown flag.
    int memory = ::memfd_create("KivUpgrader", MFD_CLOEXEC | MFD_ALLOW_SEALING | kMemoryFileExec);
    if (memory < 0 && errno == EINVAL) memory = ::memfd_create("KivUpgrader", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (memory < 0) return -1;
    unsigned char buffer[65536];
    std::uint64_t copied = 0;
    while (copied <= limit) {
        const ssize_t got = ::read(file, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) break;
            ::close(memory);
            return -1;
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(memory, buffer + written, static_cast<std::size_t>(got - written));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) {
                ::close(memory);
                return -1;
            }
            written += put;
        }
        copied += static_cast<std::uint64_t>(got);
    }
    if (::fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        ::close(memory);
        return -1;
    }
    return memory;
}

// A read-only descriptor of the sealed memory file: a program is not started from a file
// that any descriptor may write (the memory file's own one may, were it not sealed).
int ReadOnlyOf(int memory) {
    const std::string opened = "/proc/self/fd/" + std::to_string(memory);
    return ::open(opened.c_str(), O_RDONLY | O_CLOEXEC);
}

// The program behind the descriptor, in a session of its own (it outlives this one and its
// terminal). Started through /proc/self/fd, so what runs is the sealed copy that was hashed;
// the descriptor stays open in the new program (a script's interpreter reads it there) and
// nowhere else.
int SpawnFrom(int fd, const std::string& path, const std::string& programFolder) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, fd);  // the same number: close-on-exec cleared
    const std::string opened = "/proc/self/fd/" + std::to_string(fd);
    char* const argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(programFolder.c_str()), nullptr};
    pid_t pid = 0;
    const int code = ::posix_spawn(&pid, opened.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return code;
}

std::function<void()>& StartHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

const char* ExecutableSuffix() { return ""; }

void SetProgramStartHook(std::function<void()> hook) { StartHook() = std::move(hook); }

bool StartVerifiedProgram(const std::string& path, std::uint64_t size, const std::string& sha256,
                          const std::string& programFolder, std::string* error) {
    if (sodium_init() < 0) {
        SetError(error, "libsodium could not be initialised");
        return false;
    }
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0) {
        SetError(error, ErrnoText(path, errno));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        SetError(error, path + ": not a plain file; it is not started");
        return false;
    }
    Descriptor sealed(SealedCopy(file.get(), size));
    if (sealed.get() < 0) {
        SetError(error, ErrnoText(path + ": no sealed copy", errno));
        return false;
    }
    std::uint64_t found = 0;
    std::string digest;
    if (!HashOf(sealed.get(), &found, &digest)) {
        SetError(error, path + ": cannot be read");
        return false;
    }
    if (found != size || digest != sha256) {
        SetError(error, path + ": not the program that was verified (" + std::to_string(found) + " bytes read, " +
                            std::to_string(size) + " verified); it is not started");
        return false;
    }
    const Descriptor program(ReadOnlyOf(sealed.get()));
    if (program.get() < 0) {
        SetError(error, ErrnoText(path + ": the sealed copy cannot be opened", errno));
        return false;
    }
    sealed.Close();  // the last descriptor that was opened for writing
    if (StartHook()) StartHook()();
    const int code = SpawnFrom(program.get(), path, programFolder);
    if (code == 0) return true;
    SetError(error, ErrnoText(path, code));
    return false;
}

}  // namespace platform
