// The storage dialog's background jobs: Save and a store's probe. Each takes copies
// of the fields before it starts; its window effects are handed to the GUI thread and reach
// the dialog only while it is still open.
#include <QCloseEvent>
#include <QPointer>
#include <QRadioButton>

#include "base/InfoBox.h"
#include "notice/NoticeSettings.h"
#include "ui/filecfg/NoticeTab.h"
#include "ui/filecfg/StorageAccess.h"
#include "ui/filecfg/TFrm_Srv_FileCfg.h"
#include "ui/kit/GuiHandOver.h"
#include "ui/kit/UiServices.h"
#include "ui/wait/WaitOverlays.h"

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
    const std::shared_ptr<StorageAccess> storage = storage_;
    UiServices& services = services_;
    GuiHandOver& handOver = jobs_.handOver;
    const QPointer<TFrm_Srv_FileCfg> self(this);
    // Shown before the job starts, so a second click finds the dialog covered already.
    services_.wait.ShowWait(true, QStringLiteral("正在保存数据，请稍候......"), this);
    jobRunning_ = true;
    jobs_.start([boxes, notices, storage, self, &services, &handOver] {
        const QString error = storage->Save(boxes, notices);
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

void TFrm_Srv_FileCfg::StartProbe(StoreKind kind) {
    // A probe and the worker never run at the same time, also not a worker that was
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
    const std::shared_ptr<StorageAccess> storage = storage_;
    UiServices& services = services_;
    GuiHandOver& handOver = jobs_.handOver;
    const QPointer<TFrm_Srv_FileCfg> self(this);
    services_.wait.ShowWait(true, QStringLiteral("正在验证，请稍候......"), this);
    jobRunning_ = true;
    jobs_.start([=, &services, &handOver] {
        // The exit closes the hand-over: the run then ends at its next stop check.
        const QString result = storage->Probe(kind, boxes, backup, [&handOver] { return handOver.IsClosed(); });
        handOver.Run([&] {
            services.wait.ShowWait(false, QString(), self.data());
            if (!self) return;
            self->jobRunning_ = false;
            self->changed_ = 1;
            services.info.ShowInfo(result.isEmpty() ? QStringLiteral("验证成功！") : result);
        });
    });
}
