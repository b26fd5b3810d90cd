#pragma once

#include "service/DispatchMessages.h"

struct WorkerContext;

// Trouble with the disks of this computer as the worker meets it: the program's drive full
// (part files), a restore folder full or read-only, a backup file another program holds. The
// row is not judged (its attempt is not counted) and its entry shows the path and the
// system's reason at every attempt; the error log gets one record per outage, not one per
// store and tick, and the next outage its own. Worker thread only.
class LocalDiskOutage {
public:
    // After a row's stores ran: an outage begins, goes on, or is over.
    void Note(const WorkerContext& context, const StoreResults& results);

private:
    bool reported_ = false;
};
