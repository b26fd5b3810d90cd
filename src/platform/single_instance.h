#pragma once

#include <memory>
#include <string>

namespace platform {

// A named token held while the process runs: the desktop form of the program starts once.
//
// Windows: a named mutex in the Global\ namespace, owned by the creating thread, with a
// security descriptor that lets every session see it: one copy per machine.
//
// Linux: an exclusive flock on a file named after the token in a folder only this account can
// write, so no other account can make the file first and keep the program from starting: the
// user's runtime folder ($XDG_RUNTIME_DIR) when it is the user's own folder that no other
// account may write, else `privateFolder` (a folder of the program's own under its data
// folder, made 0700 when missing; YINGCE_LOCK_DIR names another for tests). The kernel frees
// the lock when the process ends. This keeps one copy per account: the desktop copies of two
// accounts on one machine do not see each other's lock, each runs its own worker, and where
// they share a data folder they work the same queue. Such a machine runs the service form
// instead, which is one per machine (its lock is the service's, in its runtime folder).
class SingleInstanceToken {
public:
    virtual ~SingleInstanceToken() = default;
};

// Takes the token named `name` (UTF-8). Returns null when another copy holds it (Windows: also
// one this process may not open, a copy of another user holding it with other rights). Where
// no lock can be made at all (a folder that is not this account's own), the start goes on
// with a token that holds nothing.
std::unique_ptr<SingleInstanceToken> AcquireSingleInstance(const std::string& name, const std::string& privateFolder);

}  // namespace platform
