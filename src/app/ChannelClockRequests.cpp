#include "app/ChannelClockRequests.h"

#include "channel/ServiceRequests.h"
#include "config/SetupSettings.h"
#include "system/ClockRefresh.h"
#include "transfer/UiSink.h"

namespace {

// The overlay and the message are the window's to show: the text goes back as the answer.
class AnswerSink final : public UiSink {
public:
    void AddListEntry(const ListEntry&) override {}
    void SetStoreCaption(const QString&) override {}
    void ProgressPanel(int, int) override {}
    void ShowPartProgress(const PartProgressView&) override {}
    void SetStatusPanels(const QString&, const QString&) override {}
    void SetStatusPanel(const QString&) override {}
    void SetServiceSwitch(const QString&, int) override {}
    void ShowWait(const QString&) override {}
    void HideWait() override {}
    void ShowInfo(const QString&) override {}
    void ShowTrayNotice(const QString&, const QString&) override {}
    void SetGivenUpPanel(const QString&, const QString&) override {}
};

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
