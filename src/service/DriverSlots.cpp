/*
 * Keeps a table of driver pointers by store and lane, with a mutex at the same indexes for each.
 * Owner maps a lane without its own driver to lane 0, and the lane forms of Get and Turn both go
 * through it, so lanes that share a driver also share its mutex.
 */
#include "service/DriverSlots.h"

#include "service/StoreConfig.h"

namespace {

// Get falls back to lane 0, so comparing with the store's driver skips shared lanes. With own
// drivers on lanes 1 and 2, lanes 0, 1 and 2 are visited and 3 to 7 skipped; the lane passed on
// therefore indexes the right mutex in turns_.
template <typename Each>
void ForEachDriver(const DriverSlots& drivers, Each each) {
    for (const StoreKind kind : StoreConfig::kAllStores)
        for (int lane = 0; lane < DriverSlots::kMaxLanes; ++lane)
            if (StoreDriver* driver = drivers.Get(kind, lane); driver && (lane == 0 || driver != drivers.Get(kind)))
                each(kind, lane, *driver);
}

}  // namespace

void DriverSlots::Set(StoreKind kind, StoreDriver* driver) { drivers_[StoreConfig::Index(kind)][0].store(driver); }

StoreDriver* DriverSlots::Get(StoreKind kind) const { return drivers_[StoreConfig::Index(kind)][0].load(); }

void DriverSlots::SetLane(StoreKind kind, int lane, StoreDriver* driver) {
    if (lane > 0 && lane < kMaxLanes) drivers_[StoreConfig::Index(kind)][lane].store(driver);
}

int DriverSlots::Owner(StoreKind kind, int lane) const {
    if (lane <= 0 || lane >= kMaxLanes) return 0;
    return drivers_[StoreConfig::Index(kind)][lane].load() ? lane : 0;
}

StoreDriver* DriverSlots::Get(StoreKind kind, int lane) const {
    return drivers_[StoreConfig::Index(kind)][Owner(kind, lane)].load();
}

std::unique_lock<std::mutex> DriverSlots::Turn(StoreKind kind, int lane) const {
    return std::unique_lock(turns_[StoreConfig::Index(kind)][Owner(kind, lane)]);
}

std::array<bool, 3> DriverSlots::Built() const {
    std::array<bool, 3> built{};
    for (const StoreKind kind : StoreConfig::kAllStores) built[StoreConfig::Index(kind)] = Get(kind) != nullptr;
    return built;
}

void DriverSlots::RequestDisconnectAll() const {
    // Takes no turn: a running row holds it, and waiting would last until the very request that is
    // to be cut short had ended.
    ForEachDriver(*this, [](StoreKind, int, StoreDriver& driver) { driver.RequestDisconnect(); });
}

// A driver that a row is using is not idle: it is left to its run.
void DriverSlots::EndIdleSessions(qint64 nowMs) const {
    ForEachDriver(*this, [this, nowMs](StoreKind kind, int lane, StoreDriver& driver) {
        std::unique_lock turn(turns_[StoreConfig::Index(kind)][lane], std::try_to_lock);
        if (turn.owns_lock()) driver.EndIdleSession(nowMs);
    });
}

void DriverSlots::EndSessions() const {
    ForEachDriver(*this, [this](StoreKind kind, int lane, StoreDriver& driver) {
        // Waits for a run to finish, so the calling thread must not hold a turn itself.
        std::lock_guard turn(turns_[StoreConfig::Index(kind)][lane]);
        driver.EndSession();
    });
}
