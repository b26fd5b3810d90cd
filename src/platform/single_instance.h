#pragma once

#include <memory>
#include <string>

namespace platform {

// A named, system-wide token held while the process runs. Windows: a named mutex owned
// by the creating thread. Linux: an exclusive flock on a file named after the token in the
// user's runtime folder; the kernel frees it when the process ends.
class SingleInstanceToken {
public:
    virtual ~SingleInstanceToken() = default;
};

// Takes the token named `name` (UTF-8). Returns null when another holder has it.
std::unique_ptr<SingleInstanceToken> AcquireSingleInstance(const std::string& name);

}  // namespace platform
