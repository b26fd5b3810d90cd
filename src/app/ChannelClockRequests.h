#pragma once

#include <QJsonObject>
#include <QString>
#include <mutex>

#include "channel/ChannelMessages.h"

class ClockSetter;
class LogWriter;
struct SetupSettings;

// The clock refresh a window of the service asks for: the service asks the time server and
// sets the clock, which its account has the right to do (the window's user need not). One
// refresh at a time, outside the channel host's lock: the time server may take its whole
// receive time-out to answer.
class ChannelClockRequests {
public:
    ChannelClockRequests(ClockSetter& clock, const SetupSettings& setup, const LogWriter& log);

    static bool Handles(const QString& name);
    ChannelAnswer Handle(const QJsonObject& fields);

private:
    ClockSetter& clock_;
    const SetupSettings& setup_;
    const LogWriter& log_;
    std::mutex mutex_;
};
