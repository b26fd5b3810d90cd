#include "app/ChannelClockRequests.h"

#include "channel/ServiceRequests.h"
#include "config/SetupSettings.h"
#include "system/ClockRefresh.h"
#include "transfer/SilentSink.h"

namespace {

// The overlay and the message are the window's to show: the text goes back as the answer.
using AnswerSink = SilentSink;

}  // namespace

ChannelClockRequests::ChannelClockRequests(ClockSetter& clock, const SetupSettings& setup, const LogWriter& log)
    : clock_(clock), setup_(setup), log_(log) {}

bool ChannelClockRequests::Handles(const QString& name) { return name == ServiceRequest::kClockRefresh; }

ChannelAnswer ChannelClockRequests::Handle(const QJsonObject& fields) {
    std::unique_lock lock(mutex_, std::try_to_lock);
    // Another window's refresh runs: its outcome is the one that counts.
    if (!lock.owns_lock()) return {true, QStringLiteral("正在刷新电脑时间，请稍候再试！"), {}};
    const bool confirmed = fields.value(QStringLiteral("stepConfirmed")).toBool();
    QString question;
    AnswerSink sink;
    const QString text =
        RefreshClock(sink, {setup_.ntpServer, setup_.askStepSeconds}, clock_, log_, [&](const QString& asked) {
            question = asked;
            return confirmed;
        });
    if (!question.isEmpty() && !confirmed) return {true, QString(), {{QStringLiteral("question"), question}}};
    return {true, text, {}};
}
