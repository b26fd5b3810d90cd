// The update dialog of a window of the system's service: the service asks the update server,
// downloads its upgrader into its own folder and starts it; the window only shows how it goes.
#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <chrono>
#include <thread>

#include "base/InfoBox.h"
#include "base/ProcessValues.h"
#include "ui/kit/GuiHandOver.h"
#include "ui/kit/UiServices.h"
#include "ui/update/TFrm_PC_UpdateVer.h"
#include "ui/update/UpdateChecks.h"
#include "ui/wait/WaitOverlays.h"

namespace {
constexpr auto kProgressPoll = std::chrono::milliseconds(300);
}

void TFrm_PC_UpdateVer::StartServiceCheck() {
    const QPointer<TFrm_PC_UpdateVer> self(this);
    UiServices& services = services_;
    GuiHandOver& handOver = jobs_.handOver;
    const std::shared_ptr<UpdateChecks> checks = checks_;
    jobs_.start([self, &services, &handOver, checks] {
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

// Where the package manager installs the program, the dialog says how and downloads nothing.
void TFrm_PC_UpdateVer::ShowServiceResult(const UpdateCheckResult& result) {
    ShowResult(result.status, result.info);
    if (!result.message.isEmpty()) LB_Msg->setText(result.message);
    if (result.status != UpdateCheck::Status::Newer || result.installText.isEmpty()) return;
    BitBtn1->setEnabled(false);
    // First in the notes, where a long command wraps and can be copied.
    ShowNotes(result.installText + QStringLiteral("\n\n") + result.info.content);
}

// The service downloads; the window asks how far it is until it has ended, and then asks the
// service to start the upgrader it verified. Cancelling (or the window's exit) only stops the
// asking: the service starts nothing it was not asked to.
void TFrm_PC_UpdateVer::StartServiceDownload() {
    services_.values.updateFlag = false;
    ShowDownloadStart();
    const QPointer<TFrm_PC_UpdateVer> self(this);
    UiServices& services = services_;
    GuiHandOver& handOver = jobs_.handOver;
    const std::shared_ptr<UpdateChecks> checks = checks_;
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    jobs_.start([self, &services, &handOver, checks, started] {
        const auto cancelled = [&] { return services.values.updateFlag.load() || handOver.IsClosed(); };
        QString outcome = checks->StartDownload();
        while (outcome.isEmpty() && !cancelled()) {
            const ServiceDownloadState state = checks->Progress();
            if (state.ended) {
                outcome = state.outcome;
                break;
            }
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            handOver.Run([&] {
                if (self && !services.values.updateFlag)
                    self->ShowDownloadProgress(state.length, state.count, now - started);
            });
            std::this_thread::sleep_for(kProgressPoll);
        }
        if (cancelled()) return;
        bool applied = false;
        const QString applyText = outcome.isEmpty() ? checks->Apply(&applied) : QString();
        handOver.Run([&] {
            if (self && !services.values.updateFlag) self->ShowServiceDownloadEnd(outcome, applied, applyText);
        });
    });
}

void TFrm_PC_UpdateVer::ShowServiceDownloadEnd(const QString& outcome, bool started, const QString& applyText) {
    LB_Progress->clear();
    LB_Progress->hide();
    PB_Progress->hide();
    services_.values.updateFlag = true;  // the download is over: the dialog may close again
    const QPointer<TFrm_PC_UpdateVer> self(this);
    services_.info.ShowInfo(outcome.isEmpty() ? applyText : outcome);
    if (!self) return;
    if (started) {
        // The upgrader stops the service: the window says so and attaches to the new one.
        close();
        return;
    }
    BitBtn1->setEnabled(true);
    BitBtn1->setText(QStringLiteral("立即升级(&U)"));
}
