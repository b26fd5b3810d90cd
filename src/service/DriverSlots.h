#pragma once

#include <array>
#include <atomic>
#include <mutex>

#include "transfer/StoreDriver.h"

// A driver for each store that is built, put in by the program's wiring (or a test) and read
// by the worker and the stop; a store without one is never called, and while its flag is set
// the service does not start. The drivers outlive the slots (or are taken out first).
//
// Rows in flight at the same time each use a lane of drivers: lane 0 is the store's own
// driver, a further lane may have a driver of its own for a store (the FTP store's, whose
// logins are its own) and otherwise shares lane 0's. A driver never runs two rows at once:
// a row takes the driver's turn for its run and waits while another row holds it.
class DriverSlots {
public:
    static constexpr int kMaxLanes = 8;

    void Set(StoreKind kind, StoreDriver* driver);
    StoreDriver* Get(StoreKind kind) const;
    // A driver of its own for the store on lane (1 to kMaxLanes - 1).
    void SetLane(StoreKind kind, int lane, StoreDriver* driver);
    // The driver that serves the store on lane: its own, or the store's.
    StoreDriver* Get(StoreKind kind, int lane) const;
    // Held while a run uses the driver.
    std::unique_lock<std::mutex> Turn(StoreKind kind, int lane) const;
    // By StoreKind: whether the slot holds a driver.
    std::array<bool, 3> Built() const;
    // Every driver: a request waiting on a silent peer ends now, not at its time-out.
    void RequestDisconnectAll() const;
    // Every driver no row is using, on the worker's thread: sessions idle for too long end.
    void EndIdleSessions(qint64 nowMs) const;
    // Every driver, on the worker's thread once no row is in flight.
    void EndSessions() const;

private:
    // The lane whose driver serves lane: itself where it has one of its own, else 0.
    int Owner(StoreKind kind, int lane) const;

    std::array<std::array<std::atomic<StoreDriver*>, kMaxLanes>, 3> drivers_{};
    mutable std::array<std::array<std::mutex, kMaxLanes>, 3> turns_;
};
