// The worker's one state: a step of its cycle never undoes a stop, a stop asks only a worker
// in its cycle, and the stores take a verification for no stop.
#include <gtest/gtest.h>

#include "service/WorkerState.h"
#include "support/QtPrinters.h"

namespace {

struct StateCase {
    WorkerState from;
    bool steps;             // the worker's own step (Move) takes effect
    WorkerState afterStop;  // after AskStop
    WorkerState afterAbandon;
    bool serving;
    bool stopForStores;
    bool stillEnding;
};

TEST(WorkerStateTest, EachStateAnswersTheWorkerTheStopAndTheStores) {
    using S = WorkerState;
    const StateCase cases[] = {
        {S::Idle, false, S::Idle, S::Idle, false, false, false},
        {S::Ready, true, S::StopAsked, S::Ready, true, false, false},
        {S::Picked, true, S::StopAsked, S::Picked, true, false, false},
        {S::Waiting, true, S::StopAsked, S::Waiting, true, false, false},
        {S::StopAsked, false, S::StopAsked, S::Abandoned, false, true, true},
        {S::Abandoned, false, S::Abandoned, S::Abandoned, false, true, true},
        {S::Ended, false, S::Ended, S::Ended, false, true, false},
        {S::Verifying, false, S::Verifying, S::Verifying, false, false, false},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(WorkerStateName(c.from));
        AtomicWorkerState state;
        state.Set(c.from);
        EXPECT_EQ(state.Serving(), c.serving);
        EXPECT_EQ(state.StopAsked(), c.stopForStores);
        EXPECT_EQ(state.StillEnding(), c.stillEnding);

        EXPECT_EQ(state.Move(WorkerState::Waiting), c.steps);
        EXPECT_EQ(state.Get(), c.steps ? WorkerState::Waiting : c.from);

        state.Set(c.from);
        EXPECT_EQ(state.AskStop(), c.from) << "the state found";
        EXPECT_EQ(state.Get(), c.afterStop);

        state.Set(c.from);
        state.Abandon();
        EXPECT_EQ(state.Get(), c.afterAbandon);
    }
}

}  // namespace
