#include "platform/program_start.h"

#include <spawn.h>
#include <sys/types.h>

#include <cstring>

extern char** environ;

namespace platform {

const char* ExecutableSuffix() { return ""; }

bool StartProgram(const std::string& path, std::string* error) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own: the program outlives this one and its terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int code = ::posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (code == 0) return true;
    if (error) *error = path + ": (" + std::to_string(code) + ") " + std::strerror(code);
    return false;
}

}  // namespace platform
