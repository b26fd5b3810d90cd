// Linked into the test executables of a ThreadSanitizer build only.
//
// QProcess starts its child with clone(CLONE_VM | CLONE_VFORK): the child runs in the parent's
// memory until it execs. ThreadSanitizer's clone interceptor (GCC 12) then runs its after-fork
// bookkeeping twice on the same thread state, once in the child and once in the parent, and
// leaves the parent thread ignoring every lock, wait and thread start from then on: each test
// that starts a peer process afterwards reported races on data that its mutexes do guard.
// The sanitizer turns vfork() into fork() for the same reason; this does it for clone(), so the
// child gets memory of its own. The child only sets up its descriptors and execs, so nothing
// else changes.

#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
    va_list rest;
    va_start(rest, arg);
    pid_t* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    using Clone = int (*)(int (*)(void*), void*, int, void*, pid_t*, void*, pid_t*);
    // The next clone is the sanitizer's, which forwards to the C library's.
    static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    if ((flags & CLONE_VFORK) != 0) flags &= ~(CLONE_VM | CLONE_VFORK);
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
