#include "platform/service_places.h"
#include "ui/kit/UiServices.h"
#include "ui/main/TFrm_Main.h"
#include "ui/status/TFrm_ServiceStatus.h"

void TFrm_Main::ServiceStatusCommand() {
    if (!statusView_) {
        StatusSource source = services_.serviceStatus
                                  ? InProcessStatusSource(services_.serviceStatus)
                                  : AttachedStatusSource(QString::fromStdString(platform::ServiceRuntimeFolder()));
        // A window of its own beside the main window: it stays open while the main window is used.
        statusView_ = new TFrm_ServiceStatus(std::move(source), this);
        statusView_->setWindowFlag(Qt::Window);
    }
    statusView_->show();
    statusView_->raise();
    statusView_->activateWindow();
}
