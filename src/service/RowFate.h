#pragma once

#include <QString>

#include "config/ServiceSettings.h"
#include "db/QueueRow.h"
#include "service/DispatchMessages.h"
#include "transfer/StatusTexts.h"

// The fate of a dispatched row, decided once from the typed results of every store that
// ran, for every store alike:
//   restore, M_flag1 1, every store that ran has none of the entries
//                              -> missing everywhere: given up, worker ready
//     (a file one store lacks and another brings back is not missing)
//   restore, no store failed, none that ran brought back the picture itself
//                              -> given up the same way (variants alone never make a row done)
//   no store failed           -> success, worker ready
//   otherwise                 -> failure, tried again at the next tick of the 60-second
//                                clock; an attempt of the row only when every failure is a
//                                refusal and no stop was asked for (a stop, a lost line, a
//                                refused token, a file still being written, a local disk
//                                that cannot be read or written or a store folder that is
//                                away says nothing about the file)
struct RowFate {
    Outcome outcome = Outcome::None;  // what the row records; None leaves it as it was
    EntryKind entryKind = EntryKind::Success;
    QString message;
    bool retryAtTick = false;  // the worker waits for the next tick of the 60-second clock
};

RowFate DecideRowFate(const ServiceSettings& settings, const StoreResults& results, qsizetype fileCount,
                      bool stopAsked);

// Whether a failed row spends one of its attempts.
bool CountsAsAttempt(const StoreResults& results, bool stopAsked);
