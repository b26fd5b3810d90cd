#pragma once

namespace platform {

// Requests to end the process that arrive as signals (Linux: SIGTERM, SIGINT, SIGHUP) are turned
// into bytes on a descriptor, so the GUI thread reacts to them in its event loop instead of
// inside a signal handler. Returns the descriptor to watch for reading, or -1 where the
// system ends a program otherwise (Windows: the window system's session end). The handlers
// are installed once per process; later calls return the same descriptor.
int WatchTerminationSignals();

// Empties the descriptor; returns how many requests arrived since the last call.
int TakeTerminationRequests(int fd);

}  // namespace platform
