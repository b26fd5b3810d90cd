#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "service/ServiceStatusDocument.h"

// The status as the 状态 view reads it: the document, or why there is none.
struct StatusReading {
    std::optional<ServiceStatusDocument> document;
    QString absent;  // the service does not run (why), when there is no document
};

// Where the 状态 view reads the status, asked on the GUI thread at each refresh.
using StatusSource = std::function<StatusReading()>;

// The desktop form: the window's own transfers, as the program takes their snapshot.
StatusSource InProcessStatusSource(std::function<ServiceStatusDocument()> snapshot);
// The attached form: status.json of the system's service in its runtime folder (readable by
// every local account), checked as `--status` checks it: its process runs, it is fresh.
StatusSource AttachedStatusSource(QString runtimeFolder);
