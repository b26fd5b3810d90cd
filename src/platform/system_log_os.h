#pragma once

#include <string>

#include "platform/system_log.h"

namespace platform {

// The record in the operating system's own log (syslog, the Application event log); called
// by WriteSystemLog one at a time, never for the tests' file.
void WriteOsSystemLog(SystemLogLevel level, const std::string& utf8Text);

}  // namespace platform
