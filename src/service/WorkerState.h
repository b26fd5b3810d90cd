#pragma once

#include <atomic>

// The transfer worker's state: where a running worker is in its cycle and where the stop
// handshake around it stands, in one value, so a step of the cycle can never undo a stop.
//
//   Idle --start--> Ready
//   Ready --pick: row with files--> Picked --dispatch--> Ready (done) or Waiting (failed)
//   Ready --pick: folder away--> Waiting       Picked --error escaped--> Waiting
//   Waiting --60-second tick--> Ready
//   with rows in flight beside each other (TransferWorker.h):
//     Picked --the row sent off on a lane of its own--> Ready (picks go on while a lane is free)
//     a row in flight failed --its fate recorded--> Waiting; one done leaves the state as it is
//   Ready, Picked, Waiting --stop--> StopAsked --the worker leaves its loop--> Ended
//   StopAsked --the stop's wait runs out--> Abandoned --the worker leaves its loop--> Ended
//
// Verifying stands for a verification that holds the stores: a worker leaves its loop, but a
// stop leaves the state as it is and the stores do not take it for a stop. The storage
// dialog's verification runs its stores on a StoreRun of its own and does not enter it.
enum class WorkerState {
    Idle,       // no worker serves: none started yet, the start check failed, or closing
    Ready,      // may pick the next row once the pick interval has passed
    Picked,     // a row with files waits for the dispatcher at the next pass
    Waiting,    // the row failed: ready again at the next tick of the 60-second clock
    StopAsked,  // the worker leaves its loop at its next pass
    Abandoned,  // asked to stop, and the stop's wait ran out: a later stop or the exit does
                // not wait for it again, a start still does
    Ended,      // the worker has left its loop
    Verifying,
};

// "Ready", "StopAsked", ...: for test output and error records.
const char* WorkerStateName(WorkerState state);

// The state shared by the worker, the start and stop sequences and the window. Any thread.
class AtomicWorkerState {
public:
    WorkerState Get() const { return state_.load(); }
    // Starting a worker, its end, and a start that found the settings unusable.
    void Set(WorkerState state) { state_.store(state); }

    // One step of the worker's own cycle (Ready, Picked, Waiting); false, and nothing
    // changes, once a stop or a verification has taken the state over.
    bool Move(WorkerState to);
    // A worker in its cycle is asked to stop; any other state is left as it is. Returns the
    // state found: a state of the cycle when this call asked, StopAsked when one asked before.
    WorkerState AskStop();
    // The stop's wait for a worker asked to stop ran out (nothing changes once it has ended).
    void Abandon();

    // A worker runs its cycle (Ready, Picked or Waiting).
    bool Serving() const { return IsCycle(Get()); }
    // What a store takes for a stop: one was asked for, or the worker has already ended.
    bool StopAsked() const;
    // A worker was asked to stop and has not ended yet.
    bool StillEnding() const;

    static bool IsCycle(WorkerState state);

private:
    std::atomic<WorkerState> state_{WorkerState::Idle};
};
