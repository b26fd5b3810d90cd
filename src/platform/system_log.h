#pragma once

#include <string>

namespace platform {

enum class SystemLogLevel { Info, Warning, Error };

// One record in the system's own log, beside the program's daily files, where an
// administrator looks first: Linux syslog(3) with the ident yingce-helper (the journal takes
// it), Windows the Application event log with the source YingceHelper (the installer
// registers it). UTF-8; never throws, a record that cannot be written is lost.
// YINGCE_SYSTEM_LOG names a file that takes the records instead, one line each (the tests).
void WriteSystemLog(SystemLogLevel level, const std::string& utf8Text);

}  // namespace platform
