#pragma once

#include <memory>
#include <string>

namespace platform {

// A named token held while the process runs, one per machine: the program starts once on a
// server, whichever user or session starts it (autostart runs it in every session that logs
// on, and each copy would work the same queue with that user's own protected secrets).
//
// Windows: a named mutex in the Global\ namespace, owned by the creating thread, with a
// security descriptor that lets every session see it. Linux: an exclusive flock on a file
// named after the token in a folder all users share (/run/lock, else /tmp; YINGCE_LOCK_DIR
// names another), readable by all; the kernel frees it when the process ends.
class SingleInstanceToken {
public:
    virtual ~SingleInstanceToken() = default;
};

// Takes the token named `name` (UTF-8). Returns null when another holder has it, also one
// this process may not open (a copy of another user holding it with other rights).
std::unique_ptr<SingleInstanceToken> AcquireSingleInstance(const std::string& name);

}  // namespace platform
