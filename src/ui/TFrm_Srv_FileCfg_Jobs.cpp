// The storage dialog's background jobs: Save and a store's verification. Each takes copies
// of the fields before it starts; its window effects are handed to the GUI thread and reach
// the dialog only while it is still open.
#include <QCloseEvent>
#include <QPointer>
#include <QRadioButton>

#include "base/AppError.h"
#include "base/InfoBox.h"
#include "base/ProcessValues.h"
#include "config/SettingsFile.h"
#include "notice/NoticeCenter.h"
#include "notice/NoticeSettings.h"
#include "stores/StoreVerification.h"
#include "ui/GuiHandOver.h"
#include "ui/NoticeTab.h"
#include "ui/TFrm_Srv_FileCfg.h"
#include "ui/UiServices.h"
#include "ui/WaitOverlays.h"

namespace {

QString SaveError(const QString& programFolder, const ServiceSettings& boxes, const NoticeSettings& notices) {
    try {
        SaveNoticeSettings(programFolder, notices);
        SaveDialogSettings(programFolder, boxes);
        return {};
    } catch (const std::exception& e) {
        return ErrorText(e);
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

}  // namespace

// The wait overlay can be put away with its close button while the job goes on.
bool TFrm_Srv_FileCfg::RefuseWhileBusy() {
    if (!jobRunning_) return false;
    services_.info.ShowInfo(kJobRunningText);
    return true;
}

void TFrm_Srv_FileCfg::closeEvent(QCloseEvent* event) {
    if (jobRunning_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFrm_Srv_FileCfg::reject() {
    if (!jobRunning_) QDialog::reject();
}

void TFrm_Srv_FileCfg::StartSave() {
    const ServiceSettings boxes = Boxes();
    const NoticeSettings notices = noticeTab_->Values();
    const QString folder = services_.values.programFolder;
    UiServices& services = services_;
    GuiHandOver& handOver = jobs_.handOver;
    const QPointer<TFrm_Srv_FileCfg> self(this);
    // Shown before the job starts, so a second click finds the dialog covered already.
    services_.wait.ShowWait(true, QStringLiteral("正在保存数据，请稍候......"), this);
    jobRunning_ = true;
    jobs_.start([boxes, notices, folder, self, &services, &handOver] {
        const QString error = SaveError(folder, boxes, notices);
        // The running notices take the new channels; what they still hold stays in the backlog.
        if (error.isEmpty() && services.notices) services.notices->Reload();
        handOver.Run([&] {
            // A closed dialog took its overlay along; the menu comes back all the same.
            services.wait.ShowWait(false, QString(), self.data());
            if (!self) return;
            self->jobRunning_ = false;
            if (!error.isEmpty()) {
                services.info.ShowInfo(QStringLiteral("设置失败！详细信息：") + error);
                return;
            }
            services.info.ShowInfo(QStringLiteral("设置成功！"));
            if (!self) return;
            self->changed_ = 1;
            self->accept();
        });
    });
}

void TFrm_Srv_FileCfg::StartVerification(StoreKind kind) {
    // A verification and the worker never run at the same time, also not a worker that was
    // switched off but is still ending: it shares the part folder and config.ini.
    if (jobs_.serviceRunning && jobs_.serviceRunning()) {
        services_.info.ShowInfo(QStringLiteral("当前已开启服务，请先停止服务！"));
        return;
    }
    if (jobs_.WorkerStillEnding()) {
        services_.info.ShowInfo(DialogJobs::kWorkerStillEndingText);
        return;
    }
    const ServiceSettings boxes = Boxes();
    const bool backup = RadioButton1->isChecked();
    const QString folder = services_.values.programFolder;
    const QString customer = services_.values.customerName;
    UiServices& services = services_;
    GuiHandOver& handOver = jobs_.handOver;
    UiSink& sink = jobs_.sink;
    const QPointer<TFrm_Srv_FileCfg> self(this);
    services_.wait.ShowWait(true, QStringLiteral("正在验证，请稍候......"), this);
    jobRunning_ = true;
    jobs_.start([=, &services, &handOver, &sink] {
        ServiceSettings loaded;
        LoadServiceSettings(folder, loaded, services.log);
        const StoreVerification::Request request{kind, StoreVerification::Settings(loaded, boxes, backup, kind), folder,
                                                 customer};
        // The exit closes the hand-over: the run then ends at its next stop check.
        const QString result = StoreVerification::Run(request, services.setup, sink, services.log,
                                                      [&handOver] { return handOver.IsClosed(); });
        handOver.Run([&] {
            services.wait.ShowWait(false, QString(), self.data());
            if (!self) return;
            self->jobRunning_ = false;
            self->changed_ = 1;
            services.info.ShowInfo(result.isEmpty() ? QStringLiteral("验证成功！") : result);
        });
    });
}
