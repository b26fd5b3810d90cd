#include "platform/system_log_os.h"

#include "platform/win_text.h"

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

}  // namespace

void WriteOsSystemLog(SystemLogLevel level, const std::string& utf8Text) {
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
