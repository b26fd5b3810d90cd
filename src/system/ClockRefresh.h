#pragma once

#include <QString>
#include <functional>

class ClockSetter;
class LogWriter;
class UiSink;

// Where the time comes from and how far it may move the clock without asking.
struct ClockRefreshSettings {
    QString ntpServer;         // "host" or "host:port"
    int askStepSeconds = 300;  // a larger step is asked about first
    int timeoutMs = 10000;
};

// The user's answer to a Yes/No question (on the window thread).
using AskYesNo = std::function<bool(const QString& question)>;

// The clock refresh of the Tools menu, run on a background thread: the wait overlay with
// "正在刷新，请稍候......", the time from the SNTP server (port 123 unless the setting names
// one, 10 s to answer, only a plausible answer: Sntp::TimeFromAnswer), a question when the
// clock would move by more than askStepSeconds, the computer's clock set through the setter,
// the overlay removed and "刷新成功！", "刷新失败！" or (the user said no) "已取消刷新电脑时间！"
// shown. The reason of a failure goes to the error log. Returns the text shown.
QString RefreshClock(UiSink& ui, const ClockRefreshSettings& settings, ClockSetter& clock, const LogWriter& log,
                     const AskYesNo& ask);

// "3天4小时5分6秒": the size of a step of the clock, for the question.
QString StepText(qint64 stepMs);
