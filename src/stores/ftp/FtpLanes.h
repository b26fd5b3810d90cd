#pragma once

#include <QList>
#include <QStringList>
#include <array>
#include <memory>

#include "transfer/StoreDriver.h"

class FtpStore;
struct StoreResult;
struct StoreRun;

// The FTP store as the worker drives it: the files of a backup row go up to
// setup.ini [Transfer] ParallelFiles at a time, each lane an FtpStore of its own with its own
// kept login and connection (file i on lane i mod n). Every other run (a row of one file, a
// restore, a probe) is the first lane's alone. The row gets one result: the entries in
// file-list order with their own item numbers, the first lane's failure of the run, if any.
//
// A server that turns a lane's login away for having too many connections (421) is asked for
// fewer: the files of that lane go once more on a lane that logged in, uncounted, and the
// store uses no more lanes than logged in for kFewerLanesMs.
class FtpLanes final : public StoreDriver {
public:
    static constexpr int kMaxLanes = 8;
    static constexpr qint64 kFewerLanesMs = 10 * 60'000;

    FtpLanes();
    ~FtpLanes() override;

    void Run(StoreRun& run) override;
    void RequestDisconnect() override;  // any thread
    void EndIdleSession(qint64 nowMs) override;
    void EndSession() override;

private:
    int LanesFor(StoreRun& run);
    void RunTogether(StoreRun& run, int lanes);
    void NoteLanesThatLoggedIn(int loggedIn, qint64 nowMs);
    bool TurnedAway(int lane, const StoreResult& result) const;

    std::array<std::unique_ptr<FtpStore>, kMaxLanes> lanes_;
    int laneLimit_ = kMaxLanes;  // while a server asked for fewer
    qint64 limitUntilMs_ = 0;
};
