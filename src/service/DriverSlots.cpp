#include "service/DriverSlots.h"

#include "service/StoreConfig.h"

void DriverSlots::Set(StoreKind kind, StoreDriver* driver) { drivers_[StoreConfig::Index(kind)].store(driver); }

StoreDriver* DriverSlots::Get(StoreKind kind) const { return drivers_[StoreConfig::Index(kind)].load(); }

std::array<bool, 3> DriverSlots::Built() const {
    std::array<bool, 3> built{};
    for (const StoreKind kind : StoreConfig::kAllStores) built[StoreConfig::Index(kind)] = Get(kind) != nullptr;
    return built;
}

void DriverSlots::RequestDisconnectAll() const {
    for (const StoreKind kind : StoreConfig::kAllStores)
        if (StoreDriver* driver = Get(kind)) driver->RequestDisconnect();
}

void DriverSlots::EndIdleSessions(qint64 nowMs) const {
    for (const StoreKind kind : StoreConfig::kAllStores)
        if (StoreDriver* driver = Get(kind)) driver->EndIdleSession(nowMs);
}

void DriverSlots::EndSessions() const {
    for (const StoreKind kind : StoreConfig::kAllStores)
        if (StoreDriver* driver = Get(kind)) driver->EndSession();
}
