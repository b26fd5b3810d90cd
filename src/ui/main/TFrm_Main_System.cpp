// The main window's system commands: autostart, clock refresh, online update, and the
// background jobs they run.
#include <QAction>
#include <QCoreApplication>
#include <QDir>

#include "base/InfoBox.h"
#include "base/ProcessValues.h"
#include "config/SetupSettings.h"
#include "db/ConnectionPool.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"
#include "service/TransferService.h"
#include "system/Autostart.h"
#include "system/ClockRefresh.h"
#include "system/SystemServices.h"
#include "ui/kit/UiServices.h"
#include "ui/main/ClockRefreshes.h"
#include "ui/main/ServiceLink.h"
#include "ui/main/TFrm_Main.h"
#include "ui/update/TFrm_PC_UpdateVer.h"
#include "ui/update/UpdateChecks.h"

namespace {

AutostartEntry EntryFor(const SystemServices& system, const ProcessValues& values) {
    return {system.autostartPlace, values.ApplicationTitle(),
            QDir::toNativeSeparators(QCoreApplication::applicationFilePath())};
}

}  // namespace

SystemServices& TFrm_Main::System() const { return services_.system ? *services_.system : MachineServices(); }

void TFrm_Main::StartJob(std::function<void()> job) {
    // Jobs that have ended are joined here, so the list stays as short as the running ones.
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        if (*it->done) {
            it->thread.join();
            it = jobs_.erase(it);
        } else {
            ++it;
        }
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    jobs_.push_back({std::thread([job = std::move(job), done] {
                         {
                             // Pooled connections the job opened close here, not in the
                             // thread's end, where Windows holds the loader lock.
                             const ThreadConnectionsRelease release;
                             job();
                         }
                         *done = true;
                     }),
                     done});
}

int TFrm_Main::JobsRunning() const {
    int running = 0;
    for (const Job& job : jobs_) running += *job.done ? 0 : 1;
    return running;
}

void TFrm_Main::JoinJobs() {
    for (Job& job : jobs_) {
        if (job.thread.joinable()) job.thread.join();
    }
    jobs_.clear();
}

bool TFrm_Main::ServiceForm() const {
    const SystemServices& system = System();
    return system.serviceInstalled && system.serviceInstalled();
}

void TFrm_Main::AutostartCommand() {
    if (ServiceForm()) {
        // The service starts with the machine and the installer starts this window at every
        // logon: there is no entry of its own to write.
        N_Autostart->setChecked(true);
        services_.info.ShowInfo(QStringLiteral("服务随计算机启动，窗口在每个用户登录时启动，无需设置开机启动。"));
        return;
    }
    if (RefuseWhenAttached()) {
        SetupAutostartMark();  // the mark the trigger toggled goes back
        return;
    }
    bool checked = N_Autostart->isChecked();
    // The action toggled its mark when it was triggered; the entry decides what it shows.
    checked = !checked;
    QString error;
    const Autostart::Result result =
        Autostart::SetAutostart(Autostart::Mode::Toggle, EntryFor(System(), services_.values), &checked, &error);
    N_Autostart->setChecked(checked);
    if (result == Autostart::Result::Failed)
        services_.log.WriteErrorLog(0, services_.values.currentAccountSetId, -1, LocationCode::kAutostart, error);
    services_.info.ShowInfo(Autostart::ResultText(result));
}

void TFrm_Main::SetupAutostartMark() {
    if (ServiceForm()) {
        N_Autostart->setChecked(true);
        N_Autostart->setToolTip(QStringLiteral("服务随计算机启动"));
        return;
    }
    bool checked = false;
    Autostart::SetAutostart(Autostart::Mode::Query, EntryFor(System(), services_.values), &checked);
    N_Autostart->setChecked(checked);
}

void TFrm_Main::ClockRefreshCommand() {
    std::shared_ptr<ClockRefreshes> refresh = link_->ClockRefresh();
    if (!refresh)
        refresh = std::make_shared<InProcessClockRefresh>(
            ClockRefreshSettings{services_.setup.ntpServer, services_.setup.askStepSeconds}, System().clock,
            services_.log);
    StartJob([this, refresh] {
        // The question goes to the window thread; once the window is closing it throws and
        // the refresh ends without moving the clock.
        const AskYesNo ask = [this](const QString& question) {
            return handOver_.Run([&] { return services_.info.AskYesNo(question); });
        };
        refresh->Refresh(*this, ask);
    });
}

void TFrm_Main::UpdateCommand() {
    if (RefuseWhileRunning(true)) return;
    const auto closeProgram = [this] { ExitCommand(); };
    auto* dialog = new TFrm_PC_UpdateVer(services_, JobsForDialogs(), closeProgram, *this);
    if (std::shared_ptr<UpdateChecks> checks = link_->Updates()) dialog->SetServiceChecks(std::move(checks));
    ShowModal(dialog);
}

// A file at the upgrader's place is not enough: only what this process downloaded and
// verified counts, and it is held against its bytes again when it is started.
bool TFrm_Main::UpgradePending() const {
    return !services_.values.updateFlag && services_.values.verifiedUpgrader.Get().has_value();
}

void TFrm_Main::StartUpgrader() {
    const std::optional<VerifiedProgram> upgrader = services_.values.verifiedUpgrader.Get();
    if (!upgrader) return;
    QString error;
    if (!System().launcher.Start(*upgrader, &error))
        services_.log.WriteErrorLog(0, -1, -1, LocationCode::kUpgraderDownload, error);
}
