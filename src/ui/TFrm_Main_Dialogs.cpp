// The main window's storage and reset commands: their dialogs open only while the service
// is stopped and run their background steps as the window's jobs.
#include "service/TransferService.h"
#include "ui/DialogJobs.h"
#include "ui/TFrm_Main.h"
#include "ui/TFrm_Srv_FileCfg.h"
#include "ui/TFrm_Srv_FileInit.h"

DialogJobs TFrm_Main::JobsForDialogs() {
    return {handOver_, [this](std::function<void()> job) { StartJob(std::move(job)); },
            [this] { return service_->Running(); }, *this, [this] { return service_->WorkerStillEnding(); }};
}

void TFrm_Main::B_X_BfhfpzClick() {
    if (RefuseWhileRunning()) return;
    auto* dialog = new TFrm_Srv_FileCfg(services_, JobsForDialogs(), this);
    // A save or a verification changed config.ini (a verification also learned tokens):
    // the service takes the file again, which also drops nothing a verification copied.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (dialog->Changed() == 1) service_->LoadSettings();
    });
    ShowModal(dialog);
}

void TFrm_Main::B_X_CshztsjClick() {
    if (RefuseWhileRunning()) return;
    ShowModal(new TFrm_Srv_FileInit(services_, JobsForDialogs(), this));
}
