#pragma once

#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "service/RowDispatcher.h"
#include "service/WorkerContext.h"

// The backup rows in flight at once when setup.ini [Transfer] ParallelRows lets more than one
// go: each on a lane of its own (0 to lanes - 1) with a thread that runs its stores, while the
// worker thread picks the next rows and records the fates of those that are done. Two rows in
// flight never share a file: a row whose name or one of its variants (l_, s_, m_) is one of a
// row in flight waits until that row is done (SharesFile), and a row in flight is never picked
// again (Holds). Worker thread only, but for the flights' own threads.
class RowsInFlight {
public:
    struct Flight {
        RowInHand row;
        QString accountSetName;  // the row's names, for its entries
        QString customName;
        int lane = 0;
        std::unique_ptr<RowDispatcher> dispatcher;  // works on row
    };

    explicit RowsInFlight(int lanes);
    ~RowsInFlight();  // waits for the flights' threads
    RowsInFlight(const RowsInFlight&) = delete;
    RowsInFlight& operator=(const RowsInFlight&) = delete;

    bool Full() const;
    bool Empty() const;
    // A lane no flight uses; -1 when full.
    int FreeLane() const;
    bool Holds(qint32 accountSetId, qint32 rowId) const;
    // Whether a file of a row of that name is one of a row in flight's (case aside, as the
    // backup folder's file system may take it).
    bool SharesFile(const QString& fileName) const;

    // The flight's stores run on a thread of their own (its dispatcher's Transfer).
    void Launch(std::unique_ptr<Flight> flight);
    // Waits up to ms of real time for a flight to be done, or returns at once if one is.
    void WaitForDone(int ms);
    // The flights whose stores are done, taken out in the order they were launched.
    std::vector<std::unique_ptr<Flight>> TakeDone();
    // Every flight, once its stores are done.
    std::vector<std::unique_ptr<Flight>> TakeAll();

private:
    struct Slot {
        std::unique_ptr<Flight> flight;
        std::thread thread;
        bool done = false;  // under the lock
    };

    std::vector<std::unique_ptr<Flight>> Take(bool all);

    const int lanes_;
    mutable std::mutex mutex_;
    std::condition_variable doneChanged_;
    std::vector<std::unique_ptr<Slot>> slots_;  // in launch order
};
