#include "platform/system_log.h"

#include <syslog.h>

#include <cstdlib>
#include <fstream>
#include <mutex>

namespace platform {
namespace {

const char* LevelWord(SystemLogLevel level) {
    switch (level) {
        case SystemLogLevel::Error:
            return "error";
        case SystemLogLevel::Warning:
            return "warning";
        case SystemLogLevel::Info:
            break;
    }
    return "info";
}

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

void WriteSystemLog(SystemLogLevel level, const std::string& utf8Text) {
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    if (const char* file = std::getenv("YINGCE_SYSTEM_LOG"); file && *file) {
        std::ofstream(file, std::ios::app) << LevelWord(level) << ' ' << utf8Text << '\n';
        return;
    }
    static std::once_flag opened;
    std::call_once(opened, [] { ::openlog("yingce-helper", LOG_PID, LOG_DAEMON); });
    ::syslog(Priority(level), "%s", utf8Text.c_str());
}

}  // namespace platform
