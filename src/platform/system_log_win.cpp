#include "platform/system_log.h"

#include "platform/win_text.h"

#include <cstdlib>
#include <fstream>
#include <mutex>

namespace platform {
namespace {

WORD EventType(SystemLogLevel level) {
    switch (level) {
        case SystemLogLevel::Error:
            return EVENTLOG_ERROR_TYPE;
        case SystemLogLevel::Warning:
            return EVENTLOG_WARNING_TYPE;
        case SystemLogLevel::Info:
            break;
    }
    return EVENTLOG_INFORMATION_TYPE;
}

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
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    if (const char* file = std::getenv("YINGCE_SYSTEM_LOG"); file && *file) {
        std::ofstream(file, std::ios::app) << LevelWord(level) << ' ' << utf8Text << '\n';
        return;
    }
    // Registered by the installer; without the registration the record still goes to the
    // Application log, shown with a note that the source's texts are not installed.
    static HANDLE source = ::RegisterEventSourceW(nullptr, L"YingceHelper");
    if (!source) return;
    const std::wstring text = win::Widen(utf8Text);
    const wchar_t* strings[] = {text.c_str()};
    // Event 1 of the message table the installer registers: its text is the one insertion string.
    ::ReportEventW(source, EventType(level), 0, 1, nullptr, 1, 0, strings, nullptr);
}

}  // namespace platform
