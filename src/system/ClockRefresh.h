#pragma once

#include <QString>

class ClockSetter;
class LogWriter;
class UiSink;

// The clock refresh of the Tools menu, run on a background thread: the wait overlay with
// "正在刷新，请稍候......", the time from the SNTP server (port 123 unless the setting names
// one, 10 s to answer), the computer's clock set through the setter, the overlay removed and
// "刷新成功！" or "刷新失败！" shown. The reason of a failure goes to the error log.
// Returns the text shown.
QString RefreshClock(UiSink& ui, const QString& ntpServer, ClockSetter& clock, const LogWriter& log,
                     int timeoutMs = 10000);
