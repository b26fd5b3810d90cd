#pragma once

// What the benchmarks read about themselves: knobs from the environment, resident memory
// and CPU time from the kernel.

#include <QByteArray>

namespace BenchFigures {

// A positive integer from the environment, else the fallback.
int EnvInt(const char* name, int fallback);
// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
qint64 StatusKiB(const QByteArray& field);
// Resets VmHWM to the current resident size; false when the kernel refuses.
bool ResetPeakResident();
// CPU seconds (user + system) of this process (RUSAGE_SELF) or of its waited-for
// children (RUSAGE_CHILDREN).
double CpuSeconds(int who);

}  // namespace BenchFigures
