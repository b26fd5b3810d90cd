#include "system/ClockRefresh.h"

#include "base/AppError.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"
#include "transfer/UiSink.h"
#include "system/SntpClient.h"
#include "system/SystemServices.h"

namespace {

void SetFromServer(const QString& ntpServer, ClockSetter& clock, int timeoutMs) {
    const qint64 time = Sntp::QueryTime(Sntp::ParseServer(ntpServer), timeoutMs);
    QString error;
    if (!clock.SetClock(time, &error)) throw AppError(error);
}

}  // namespace

QString RefreshClock(UiSink& ui, const QString& ntpServer, ClockSetter& clock, const LogWriter& log, int timeoutMs) {
    QString result = QStringLiteral("刷新失败！");
    try {
        ui.ShowWait(QStringLiteral("正在刷新，请稍候......"));
        try {
            SetFromServer(ntpServer, clock, timeoutMs);
            result = QStringLiteral("刷新成功！");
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
