/*
 * Maps the level to a syslog priority and sends the text through syslog, opening the log on the
 * first record.
 */
#include "platform/system_log_os.h"

#include <syslog.h>

#include <mutex>

namespace platform {
namespace {

int Priority(SystemLogLevel level) {
    switch (level) {
        case SystemLogLevel::Error:
            return LOG_ERR;
        case SystemLogLevel::Warning:
            return LOG_WARNING;
        case SystemLogLevel::Info:
            break;
    }
    return LOG_INFO;
}

}  // namespace

void WriteOsSystemLog(SystemLogLevel level, const std::string& utf8Text) {
    static std::once_flag opened;
    // Must come before the first syslog call, or that record would go out without this ident and
    // facility.
    std::call_once(opened, [] { ::openlog("yingce-helper", LOG_PID, LOG_DAEMON); });
    ::syslog(Priority(level), "%s", utf8Text.c_str());
}

}  // namespace platform
