#pragma once

#include <QString>

#include "system/ClockRefresh.h"

class ChannelClient;
class UiSink;

// Who refreshes the computer's clock for 刷新电脑时间: this process with its own right to set
// it (the desktop form), or the system's service, which has the right (a window attached to
// it). Both show the overlay, ask about a large step on the window thread and show the outcome
// as RefreshClock does; run on a job of the window. Returns the text shown.
class ClockRefreshes {
public:
    virtual ~ClockRefreshes() = default;
    virtual QString Refresh(UiSink& ui, const AskYesNo& ask) = 0;
};

class InProcessClockRefresh final : public ClockRefreshes {
public:
    InProcessClockRefresh(ClockRefreshSettings settings, ClockSetter& clock, const LogWriter& log)
        : settings_(std::move(settings)), clock_(clock), log_(log) {}
    QString Refresh(UiSink& ui, const AskYesNo& ask) override { return RefreshClock(ui, settings_, clock_, log_, ask); }

private:
    ClockRefreshSettings settings_;
    ClockSetter& clock_;
    const LogWriter& log_;
};

class AttachedClockRefresh final : public ClockRefreshes {
public:
    // The service may wait its whole receive time-out (10 s) for the time server.
    static constexpr int kRefreshBoundMs = 30000;

    explicit AttachedClockRefresh(ChannelClient& client) : client_(client) {}
    QString Refresh(UiSink& ui, const AskYesNo& ask) override;

private:
    QString Ask(bool stepConfirmed, QString* question);

    ChannelClient& client_;
};
