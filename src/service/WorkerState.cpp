/*
 * Keeps the worker's state in one atomic value that several threads change by
 * compare-and-exchange. Move and AskStop both retry only while the value is Ready, Picked or
 * Waiting, so once AskStop has written StopAsked, a later Move returns false instead of
 * overwriting it. Abandon takes effect only after a successful AskStop.
 */
#include "service/WorkerState.h"

const char* WorkerStateName(WorkerState state) {
    switch (state) {
        case WorkerState::Idle:
            return "Idle";
        case WorkerState::Ready:
            return "Ready";
        case WorkerState::Picked:
            return "Picked";
        case WorkerState::Waiting:
            return "Waiting";
        case WorkerState::StopAsked:
            return "StopAsked";
        case WorkerState::Abandoned:
            return "Abandoned";
        case WorkerState::Ended:
            return "Ended";
        case WorkerState::Verifying:
            return "Verifying";
    }
    return "?";
}

bool AtomicWorkerState::IsCycle(WorkerState state) {
    return state == WorkerState::Ready || state == WorkerState::Picked || state == WorkerState::Waiting;
}

bool AtomicWorkerState::Move(WorkerState to) {
    WorkerState current = state_.load();
    // Only the worker moves within its cycle; another thread only takes the state out of it,
    // and then the compare fails and the loop sees that.
    while (IsCycle(current)) {
        // A failed exchange reloads current, so the loop tests the real state again. If AskStop
        // wins between the load and this line, current becomes StopAsked and Move returns false.
        if (state_.compare_exchange_weak(current, to)) return true;
    }
    return false;
}

WorkerState AtomicWorkerState::AskStop() {
    WorkerState current = state_.load();
    while (IsCycle(current)) {
        const WorkerState found = current;
        if (state_.compare_exchange_weak(current, WorkerState::StopAsked)) return found;
    }
    return current;
}

void AtomicWorkerState::Abandon() {
    WorkerState asked = WorkerState::StopAsked;
    // The strong form is needed because there is no retry loop: a weak exchange may fail
    // spuriously and leave the state at StopAsked.
    state_.compare_exchange_strong(asked, WorkerState::Abandoned);
}

bool AtomicWorkerState::StopAsked() const {
    const WorkerState state = Get();
    return StillEnding() || state == WorkerState::Ended;
}

bool AtomicWorkerState::StillEnding() const {
    const WorkerState state = Get();
    return state == WorkerState::StopAsked || state == WorkerState::Abandoned;
}
