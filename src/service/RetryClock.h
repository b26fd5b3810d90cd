#pragma once

#include <QString>
#include <QtGlobal>

// The worker's retry clock: it runs free from the worker's start, and at each of its ticks a
// failed row is tried again, a refused write-back is written again, an empty account-set list
// and the bandwidth timetable are read again. A row whose files are still missing takes its
// turn again after one tick's length.
namespace RetryClock {

inline constexpr qint64 kSeconds = 60;

// "(60秒后自动重试)": how an entry of the list says that the row waits for the next tick.
inline QString RetryWords() { return QStringLiteral("(%1秒后自动重试)").arg(kSeconds); }

}  // namespace RetryClock
