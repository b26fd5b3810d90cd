/*
 * Ties each store kind to the functions that make its drivers, its copy checker and its
 * authorization address, in one table. Making and attaching drivers both walk that table, so a
 * driver is taken from the slot it was put in. With a window the drivers are moved into it; with a
 * bare service the caller's StoreDrivers keeps them and the service gets plain pointers.
 * TableStoreMakers serves callers that need a single object and looks up one row by its kind.
 */
#include "app/StoreTable.h"

#include "config/SetupSettings.h"

#include "service/TransferService.h"
#include "stores/baidu/BaiduCopyChecker.h"
#include "stores/baidu/BaiduLanes.h"
#include "stores/baidu/BaiduStore.h"
#include "stores/baidu/BaiduTexts.h"
#include "stores/dingtalk/DingtalkCopyChecker.h"
#include "stores/dingtalk/DingtalkLanes.h"
#include "stores/dingtalk/DingtalkStore.h"
#include "stores/ftp/FtpCopyChecker.h"
#include "stores/ftp/FtpLanes.h"
#include "stores/ftp/FtpStore.h"
#include "ui/main/TFrm_Main.h"

namespace {

using DriverPointer = std::unique_ptr<StoreDriver>;
using CheckerPointer = std::unique_ptr<CopyChecker>;

template <typename Driver>
DriverPointer WithSetup(const SetupSettings& setup) {
    return std::make_unique<Driver>(setup);
}

// Takes the setup and ignores it, so that a driver built without settings fits the same function
// pointer type as the others.
template <typename Driver>
DriverPointer WithoutSetup(const SetupSettings&) {
    return std::make_unique<Driver>();
}

template <typename Checker>
CheckerPointer CheckerOf(CheckerContext context) {
    return std::make_unique<Checker>(std::move(context));
}

struct StoreRow {
    StoreKind kind;
    DriverPointer (*workerDriver)(const SetupSettings&);  // kept across the rows of the service
    DriverPointer (*ownDriver)(const SetupSettings&);     // a restore, the storage dialog's check
    CheckerPointer (*checker)(CheckerContext);
    QString (*authorizeAddress)(const SetupSettings&);  // null: the store needs no granted code
    bool driverPerRowLane;  // each lane of the rows in flight gets a worker driver of its own
};

// In the order the worker's drivers are attached. The worker spreads a row's files over
// parallel connections (lanes, each lane a store of its own); a run of its own needs one.
// clang-format off
constexpr StoreRow kStores[] = {
    {StoreKind::Baidu,    MakeBaiduLanes,           WithSetup<BaiduStore>,    CheckerOf<BaiduCopyChecker>,    BaiduTexts::AuthorizeUrl, false},
    {StoreKind::Ftp,      WithoutSetup<FtpLanes>,   WithoutSetup<FtpStore>,   CheckerOf<FtpCopyChecker>,      nullptr,                  true},
    {StoreKind::Dingtalk, MakeDingtalkLanes,        WithSetup<DingtalkStore>, CheckerOf<DingtalkCopyChecker>, nullptr,                  false},
};
// clang-format on

const StoreRow* RowOf(StoreKind kind) {
    for (const StoreRow& row : kStores)
        if (row.kind == kind) return &row;
    return nullptr;
}

// The enum's value is the index into the arrays of StoreDrivers, which have three places, so a
// kind's value must stay below 3.
std::size_t Slot(StoreKind kind) { return static_cast<std::size_t>(kind); }

}  // namespace

StoreDrivers MakeStoreDrivers(const SetupSettings& setup) {
    StoreDrivers drivers;
    for (const StoreRow& row : kStores) {
        drivers.stores[Slot(row.kind)] = row.workerDriver(setup);
        if (!row.driverPerRowLane) continue;
        // The driver made above serves the first lane, so counting starts at 1: parallelRows 3
        // adds two drivers, for lanes 1 and 2, while 1 or less adds none.
        for (int lane = 1; lane < setup.parallelRows; ++lane)
            drivers.further[Slot(row.kind)].push_back(row.workerDriver(setup));
    }
    return drivers;
}

void AttachStoreDrivers(TFrm_Main& window) {
    StoreDrivers drivers = MakeStoreDrivers(window.Service().Setup());
    for (const StoreRow& row : kStores) {
        window.AttachStore(row.kind, std::move(drivers.stores[Slot(row.kind)]));
        std::vector<std::unique_ptr<StoreDriver>>& further = drivers.further[Slot(row.kind)];
        // The list starts with lane 1, hence the + 1: further[slot][0] goes in as lane 1 and
        // further[slot][1] as lane 2.
        for (std::size_t i = 0; i < further.size(); ++i)
            window.AttachStore(row.kind, std::move(further[i]), int(i) + 1);
    }
}

void AttachStoreDrivers(TransferService& service, const StoreDrivers& drivers) {
    for (const StoreRow& row : kStores) {
        // get() leaves the ownership with drivers, so its pointers must not be reset or replaced
        // while the service still uses them.
        service.SetStoreDriver(row.kind, drivers.stores[Slot(row.kind)].get());
        const std::vector<std::unique_ptr<StoreDriver>>& further = drivers.further[Slot(row.kind)];
        for (std::size_t i = 0; i < further.size(); ++i) service.SetStoreDriver(row.kind, further[i].get(), int(i) + 1);
    }
}

const StoreMakers& TableStoreMakers() {
    // Made on the first call and kept until the program ends, so callers may hold on to the
    // reference. The lambdas capture nothing and look the row up anew at each call.
    static const StoreMakers makers{
        [](StoreKind kind, const SetupSettings& setup) -> DriverPointer {
            const StoreRow* row = RowOf(kind);
            // A kind without a row gives null, which the caller has to test for.
            return row ? row->ownDriver(setup) : nullptr;
        },
        [](StoreKind kind, CheckerContext context) -> CheckerPointer {
            const StoreRow* row = RowOf(kind);
            return row ? row->checker(std::move(context)) : nullptr;
        },
        [](StoreKind kind, const SetupSettings& setup) {
            const StoreRow* row = RowOf(kind);
            // Two cases give an empty address: a kind without a row, and a row whose
            // authorizeAddress is null, as for Ftp.
            return row && row->authorizeAddress ? row->authorizeAddress(setup) : QString();
        },
    };
    return makers;
}
