#pragma once

#include <string>

namespace platform {

// What names of programs end with here: ".exe" on Windows, nothing on Linux.
const char* ExecutableSuffix();

// Starts the program (UTF-8 path) on its own, without arguments, and does not wait for it:
// Windows the shell's "open" verb, Linux a new session. False with *error when it could not
// be started.
bool StartProgram(const std::string& path, std::string* error);

}  // namespace platform
