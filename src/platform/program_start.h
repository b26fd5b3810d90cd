#pragma once

#include <cstdint>
#include <string>

namespace platform {

// What names of programs end with here: ".exe" on Windows, nothing on Linux.
const char* ExecutableSuffix();

// Starts the program (UTF-8 path) on its own, without arguments, and does not wait for it,
// but only when the file still holds the bytes that were verified (size and SHA-256, 32 bytes):
// a file put in its place since is never started. The bytes are hashed through a handle that
// stays open until the program is started from it: Linux starts that very file (a new session,
// through /proc/self/fd), Windows keeps others from writing, replacing or deleting the file
// until the shell's "open" verb has started it. False with *error otherwise.
bool StartVerifiedProgram(const std::string& path, std::uint64_t size, const std::string& sha256, std::string* error);

}  // namespace platform
