#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "stores/LaneStore.h"
#include "stores/SharedToken.h"
#include "transfer/StoreDriver.h"

struct StoreResult;
struct StoreRun;
class UiSink;

// An HTTPS store (the netdisk, the drive) as the worker drives it: the files of a backup row
// go up to setup.ini [Transfer] ParallelFiles at a time, each lane a store of its own with its
// own clients and connections. A lane takes a run of neighbouring files of the list, so that
// the remote ids the lanes learn follow the list's order. Every other run (a row of one
// file, a restore, a verification) is the first lane's alone. The row gets one result: the
// entries in file-list order with their own item numbers, the first lane's failure of the run,
// if any.
//
// The lanes of a row share the store's token (SharedToken): the token check and a renewal run
// on one lane at a time, and a lane whose token was refused after another had a new one takes
// that one: a refresh token works once.
//
// A server that answers a lane as having more than it can take (HTTP 429, 503) is asked for
// fewer: the files that lane did not get done go once more on a lane that met no such answer
// (the first lane when every lane met one), and the store uses no more lanes than met none for
// kFewerLanesMs. A file that still fails with such an answer fails as the network does: never
// a counted attempt.
class CloudLanes final : public StoreDriver {
public:
    static constexpr int kMaxLanes = 8;
    static constexpr qint64 kFewerLanesMs = 10 * 60'000;  // as long as the FTP lanes'

    // Lane 0 is the one that runs alone; each lane cuts its parts into a folder of its own.
    using MakeLane = std::function<std::unique_ptr<LaneStore>(int lane, SharedToken* token)>;

    CloudLanes(const MakeLane& makeLane, SharedToken::CopySection copySection, SharedToken::TokenOf tokenOf);
    ~CloudLanes() override;

    void Run(StoreRun& run) override;
    void RequestDisconnect() override;  // any thread
    void EndIdleSession(qint64 nowMs) override;
    void EndSession() override;

private:
    struct Share;

    int LanesFor(StoreRun& run);
    void RunAlone(StoreRun& run);
    void RunTogether(StoreRun& run, int lanes);
    std::vector<Share> Split(const StoreRun& run, int lanes, UiSink& sink);
    Share AgainOnACalmLane(const StoreRun& run, std::vector<Share>& shares, UiSink& sink);
    static StoreResult RowResult(const std::vector<Share>& shares, const Share& again);
    void NoteLanesThatMetNoBusyAnswer(int calm, qint64 nowMs);

    SharedToken token_;
    std::array<std::unique_ptr<LaneStore>, kMaxLanes> lanes_;
    int laneLimit_ = kMaxLanes;  // while a server asked for fewer
    qint64 limitUntilMs_ = 0;
};
