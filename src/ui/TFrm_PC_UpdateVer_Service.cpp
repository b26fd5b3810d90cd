// The update dialog of a window of the system's service: the service asks the update server.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>

#include "ui/TFrm_Main.h"
#include "ui/TFrm_PC_UpdateVer.h"
#include "ui/UiServices.h"
#include "ui/UpdateChecks.h"
#include "ui/WaitOverlays.h"

void TFrm_PC_UpdateVer::StartServiceCheck() {
    const QPointer<TFrm_PC_UpdateVer> self(this);
    UiServices& services = services_;
    GuiHandOver& handOver = owner_.HandOver();
    const std::shared_ptr<UpdateChecks> checks = checks_;
    owner_.StartJob([self, &services, &handOver, checks] {
        handOver.Run([&] {
            if (self) services.wait.ShowWait(true, QStringLiteral("正在检测新版本，请稍候......"), self);
        });
        const UpdateCheckResult result = checks->Check();
        handOver.Run([&] {
            if (!self) return;
            services.wait.ShowWait(false, QString(), self);
            self->ShowServiceResult(result);
        });
    });
}

// The window never downloads the service's upgrader: where the package manager installs the
// program the dialog says how; elsewhere the new release's installer is run on the machine.
void TFrm_PC_UpdateVer::ShowServiceResult(const UpdateCheckResult& result) {
    ShowResult(result.status, result.info);
    if (!result.message.isEmpty()) LB_Msg->setText(result.message);
    if (result.status != UpdateCheck::kNewer) return;
    BitBtn1->setEnabled(false);
    // How to install it comes first in the notes, where a long command wraps and can be copied.
    const QString how = result.installText.isEmpty() ? kServiceInstallerText : result.installText;
    ShowNotes(how + QStringLiteral("\n\n") + result.info.content);
}
