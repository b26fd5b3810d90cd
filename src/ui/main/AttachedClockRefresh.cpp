#include "channel/ChannelClient.h"
#include "channel/ServiceRequests.h"
#include "transfer/UiSink.h"
#include "ui/main/ClockRefreshes.h"

namespace {
const QString kWaitText = QStringLiteral("正在刷新，请稍候......");
}

QString AttachedClockRefresh::Ask(bool stepConfirmed, QString* question) {
    const ChannelAnswer answer = client_.Request(ServiceRequest::kClockRefresh,
                                                 {{QStringLiteral("stepConfirmed"), stepConfirmed}}, kRefreshBoundMs);
    if (!answer.ok) return QStringLiteral("刷新失败！") + answer.text;
    *question = answer.fields.value(QStringLiteral("question")).toString();
    return answer.text;
}

// The question about a large step is the service's to put and the user's to answer: asked
// here, and the refresh asked again with the answer.
QString AttachedClockRefresh::Refresh(UiSink& ui, const AskYesNo& ask) {
    QString result = QStringLiteral("刷新失败！");
    try {
        ui.ShowWait(kWaitText);
        QString question;
        result = Ask(false, &question);
        if (!question.isEmpty()) {
            ui.HideWait();
            const bool yes = ask && ask(question);
            ui.ShowWait(kWaitText);
            result = yes ? Ask(true, &question) : QStringLiteral("已取消刷新电脑时间！");
        }
        ui.HideWait();
        ui.ShowInfo(result);
    } catch (...) {
        // The window went away while the refresh ran: nothing left to show it in.
    }
    return result;
}
