/*
 * Backs the clock interface with the steady clock of std::chrono and a thread sleep that is
 * skipped for zero or negative pauses.
 */
#include "transfer/Clock.h"

#include <chrono>
#include <thread>

qint64 SystemClock::MonotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::SleepMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
