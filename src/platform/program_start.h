#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// What names of programs end with here: ".exe" on Windows, nothing on Linux.
const char* ExecutableSuffix();

// Starts the program (UTF-8 path) on its own and does not wait for it, but only when what it
// starts holds the bytes that were verified (size and SHA-256, 32 bytes): a file put in its
// place or rewritten since is never started.
//
// Linux: the file (never through a link) is read once into a sealed memory file that nobody
// can change, those bytes are hashed, and that memory file is what runs, in a new session,
// whatever happens to the file on disk meanwhile; its arguments are the path and
// `programFolder`, the folder the upgrader is to update. Windows: the file is hashed through a
// handle that keeps others from writing, replacing or deleting it until the shell's "open"
// verb has started it; the maker's installer knows its places and gets no argument.
// False with *error otherwise.
bool StartVerifiedProgram(const std::string& path, std::uint64_t size, const std::string& sha256,
                          const std::string& programFolder, std::string* error);

// For tests: called once the bytes have passed the check, right before they are started (a
// test rewrites the file there). Empty: none.
void SetProgramStartHook(std::function<void()> hook);

}  // namespace platform
