#include "system/ClockRefresh.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <cstdlib>

#include "base/AppError.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"
#include "system/SntpClient.h"
#include "system/SystemServices.h"
#include "transfer/UiSink.h"

namespace {

const QString kCancelled = QStringLiteral("已取消刷新电脑时间！");

// The user declined to move the clock that far.
class Declined : public AppError {
public:
    Declined() : AppError(kCancelled) {}
};

// A step larger than the bound moves the clock only when the user agrees; the time set is the
// server's, carried on by however long the question took.
void SetFromServer(UiSink& ui, const ClockRefreshSettings& settings, ClockSetter& clock, const AskYesNo& ask) {
    const qint64 time = Sntp::QueryTime(Sntp::ParseServer(settings.ntpServer), settings.timeoutMs);
    QElapsedTimer since;
    since.start();
    const qint64 step = time - QDateTime::currentMSecsSinceEpoch();
    if (std::abs(step) > qint64(settings.askStepSeconds) * 1000) {
        ui.HideWait();
        const QString question =
            QStringLiteral("时间服务器的时间与电脑时间相差%1，是否确定将电脑时间改为%2？")
                .arg(StepText(step),
                     QDateTime::fromMSecsSinceEpoch(time).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        const bool yes = ask && ask(question);
        ui.ShowWait(QStringLiteral("正在刷新，请稍候......"));
        if (!yes) throw Declined();
    }
    QString error;
    if (!clock.SetClock(time + since.elapsed(), &error)) throw AppError(error);
}

}  // namespace

QString StepText(qint64 stepMs) {
    qint64 seconds = std::abs(stepMs) / 1000;
    const qint64 parts[] = {seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60, seconds % 60};
    const char16_t* units[] = {u"天", u"小时", u"分", u"秒"};
    QString text = stepMs < 0 ? QStringLiteral("-") : QString();
    bool started = false;
    for (int i = 0; i < 4; ++i) {
        started = started || parts[i] != 0 || i == 3;
        if (started) text += QString::number(parts[i]) + QString::fromUtf16(units[i]);
    }
    return text;
}

QString RefreshClock(UiSink& ui, const ClockRefreshSettings& settings, ClockSetter& clock, const LogWriter& log,
                     const AskYesNo& ask) {
    QString result = QStringLiteral("刷新失败！");
    try {
        ui.ShowWait(QStringLiteral("正在刷新，请稍候......"));
        try {
            SetFromServer(ui, settings, clock, ask);
            result = QStringLiteral("刷新成功！");
        } catch (const Declined&) {
            result = kCancelled;
        } catch (const std::exception& e) {
            log.WriteErrorLog(0, -1, -1, LocationCode::kClockRefresh, ErrorText(e));
        }
        ui.HideWait();
        ui.ShowInfo(result);
    } catch (...) {
        // The window went away while the refresh ran: nothing left to show it in.
    }
    return result;
}
