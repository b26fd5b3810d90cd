// The end of the program outside the exit command: session end, and what still runs after
// the message loop.
#include <QApplication>
#include <QThread>

#include "service/TransferService.h"
#include "ui/dbcfg/TFrm_Srv_DBCfg.h"
#include "ui/main/ServiceLink.h"
#include "ui/main/TFrm_Main.h"

namespace {

constexpr qint64 kExitBoundMs = 15000;
constexpr unsigned long kPollMs = 20;

}  // namespace

void TFrm_Main::BeginExit() {
    exiting_ = true;
    exitClock_.start();
}

void TFrm_Main::EndSession() {
    if (exiting_) return;
    BeginExit();
    handOver_.Close();
    link_->Exit();
    FinishExit();
}

QString TFrm_Main::EndBackground() {
    handOver_.Close();
    if (!exiting_) EndSession();  // the loop was ended from outside, without an exit
    while (true) {
        const QString running = BackgroundStillRunning();
        if (running.isEmpty() || exitClock_.elapsed() >= kExitBoundMs) return running;
        QThread::msleep(kPollMs);
    }
}

QString TFrm_Main::BackgroundStillRunning() const {
    if (link_->WorkerStillEnding()) return QStringLiteral("传输线程15秒内未结束，程序不再等待");
    if (const int jobs = JobsRunning(); jobs > 0)
        return QStringLiteral("%1个后台任务15秒内未结束，程序不再等待").arg(jobs);
    // The dialog class has no meta-object of its own: found among the dialogs by its type.
    for (const QDialog* child : findChildren<QDialog*>()) {
        const auto* dialog = dynamic_cast<const TFrm_Srv_DBCfg*>(child);
        if (dialog && dialog->IsConnecting()) return QStringLiteral("数据库连接测试15秒内未结束，程序不再等待");
    }
    return {};
}
