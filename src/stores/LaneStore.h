#pragma once

#include "stores/StoreEntryLoop.h"

// A store that can be one of several lanes sending the files of a row at once (CloudLanes).
class LaneStore : public StoreEntryLoop {
public:
    // How many answers of the last run said the server has more than it can take (HTTP 429,
    // 503): the lanes then use fewer connections.
    virtual qint64 BusyAnswersOfRun() const = 0;
};
