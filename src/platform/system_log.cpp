/*
 * Turns a record into one line of a file or hands it to the operating system's log, choosing anew
 * on each call from the environment.
 */
#include "platform/system_log.h"

#include <cstdlib>
#include <fstream>
#include <mutex>

#include "platform/system_log_os.h"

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

}  // namespace

void WriteSystemLog(SystemLogLevel level, const std::string& utf8Text) {
    // Held through both ways out, so records of several threads neither mix in the file nor reach
    // WriteOsSystemLog at once.
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    if (const char* file = std::getenv("YINGCE_SYSTEM_LOG"); file && *file) {
        std::ofstream(file, std::ios::app) << LevelWord(level) << ' ' << utf8Text << '\n';
        return;
    }
    WriteOsSystemLog(level, utf8Text);
}

}  // namespace platform
