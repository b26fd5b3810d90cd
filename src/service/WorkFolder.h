#pragma once

#include <QString>

#include "config/ServiceSettings.h"

class ServiceObserver;
struct WorkerContext;

// The local folder the row's files come from (backup) or go to (restore). A folder that is
// not there is not a missing picture: a network share, a drive mapped only after the
// program started or a NAS that restarts takes it away for a while, and judging rows then
// would give every one of them up. While it is away nothing is judged; the pick fails
// uncounted, visibly, and the row is tried again at the next tick of the 60-second clock.
namespace WorkFolder {

// Whether the folder is there and its entries can be read.
bool Readable(const QString& folder);

// Whether the folder holds at least one regular file. A backup folder that holds none is
// taken for away as well: an empty mount point whose share is not mounted yet, or a share
// that came back as another, empty volume, says nothing about the pictures.
bool HoldsFiles(const QString& folder);

// Backup: whether the absence of a row's files may be judged at all: the folder is there,
// readable, and holds other files.
bool HoldsBackupFiles(const ServiceSettings& settings);

// Restore: the folder is there, or only its last level was missing and it has been made.
// Missing parents are never made: they say a drive or share is away, and making them would
// put the restored files on the local disk where the share belongs.
bool ReadyForRestore(const QString& folder);

// The folder of the direction can be used (backup: read; restore: read, made).
bool Ready(const ServiceSettings& settings);

// What happens to the row's files may be judged: backup: the folder is there, readable and
// holds files; restore: Ready.
bool Judgeable(const ServiceSettings& settings);

}  // namespace WorkFolder

// The outages of the folder as the worker meets them (worker thread).
class FolderOutage {
public:
    // The pick or the row's attempt meets the folder away: a failure entry each time, one
    // error record per outage (not one per pick), and the worker waits for the next
    // 60-second tick. A folder that is there and readable is reported as empty.
    void Report(const WorkerContext& context);
    // The folder is there again: the next outage gets its own error record, and the observer
    // (when set) hears that it is back.
    void Over();
    void SetObserver(ServiceObserver* observer) { observer_ = observer; }

private:
    bool reported_ = false;
    ServiceObserver* observer_ = nullptr;
    QString word_;
};
