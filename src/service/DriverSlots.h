#pragma once

#include <array>
#include <atomic>

#include "transfer/StoreDriver.h"

// A driver for each store that is built, put in by the program's wiring (or a test) and read
// by the worker and the stop; a store without one is never called, and while its flag is set
// the service does not start. The drivers outlive the slots (or are taken out first).
class DriverSlots {
public:
    void Set(StoreKind kind, StoreDriver* driver);
    StoreDriver* Get(StoreKind kind) const;
    // By StoreKind: whether the slot holds a driver.
    std::array<bool, 3> Built() const;
    // Every driver: a request waiting on a silent peer ends now, not at its time-out.
    void RequestDisconnectAll() const;
    // Every driver, on the worker's thread: sessions idle for too long end, or all of them.
    void EndIdleSessions(qint64 nowMs) const;
    void EndSessions() const;

private:
    std::array<std::atomic<StoreDriver*>, 3> drivers_{};
};
