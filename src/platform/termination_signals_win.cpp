#include "platform/termination_signals.h"

namespace platform {

// Windows ends a session through the window system (the application's commit-data request).
int WatchTerminationSignals() { return -1; }

int TakeTerminationRequests(int) { return 0; }

}  // namespace platform
