#pragma once

#include <QString>
#include <ostream>

#include "service/WorkerState.h"
#include "transfer/StoreResult.h"

// Lets GoogleTest print QString values as readable UTF-8 in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

inline void PrintTo(OutcomeKind kind, std::ostream* os) { *os << OutcomeKindName(kind).toStdString(); }

inline void PrintTo(WorkerState state, std::ostream* os) { *os << WorkerStateName(state); }
