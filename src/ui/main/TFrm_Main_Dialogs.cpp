// The main window's storage, reset, verification and restore commands: the first two open only while
// the service is stopped, also in a window attached to the system's service; all run their
// background steps as the window's jobs.
#include "service/TransferService.h"
#include "ui/filecfg/TFrm_Srv_FileCfg.h"
#include "ui/fileinit/TFrm_Srv_FileInit.h"
#include "ui/filerestore/TFrm_Srv_FileRestore.h"
#include "ui/fileverify/TFrm_Srv_FileVerify.h"
#include "ui/kit/DialogJobs.h"
#include "ui/main/ServiceLink.h"
#include "ui/main/TFrm_Main.h"

DialogJobs TFrm_Main::JobsForDialogs() {
    return {handOver_,
            [this](std::function<void()> job) { StartJob(std::move(job)); },
            [this] { return link_->TransfersOn(); },
            *this,
            [this] { return link_->WorkerStillEnding(); },
            link_->Resets(),
            [this] { return link_->Verifier(); },
            [this] { return link_->Restorer(); },
            link_->Storage()};
}

void TFrm_Main::B_X_BfhfpzClick() {
    if (RefuseWhileRunning(true)) return;
    auto* dialog = new TFrm_Srv_FileCfg(services_, JobsForDialogs(), this);
    // A save or a verification changed config.ini (a verification also learned tokens):
    // the service takes the file again, which also drops nothing a verification copied. The
    // system's service does so itself.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (dialog->Changed() == 1 && service_) service_->LoadSettings();
    });
    ShowModal(dialog);
}

void TFrm_Main::B_X_CshztsjClick() {
    if (RefuseWhileRunning(true)) return;
    ShowModal(new TFrm_Srv_FileInit(services_, JobsForDialogs(), this));
}

// A verification only reads, on connections and logins of its own, so it may run beside the
// service; its window stays open beside the main window, one at a time. An attached window's
// verification is the service's (which enters its outcome in the list itself).
void TFrm_Main::VerifyBackupsCommand() {
    if (auto* open = findChild<TFrm_Srv_FileVerify*>()) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* dialog = new TFrm_Srv_FileVerify(
        services_, JobsForDialogs(),
        [this](EntryKind kind, const QString& text) { service_->Status().StatusEntry(kind, text, EntryContext{}); },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

// Bringing chosen pictures back reads the business database and only adds files, on
// connections and logins of its own, so it may run beside the service too; one window at a
// time (and one restore at a time, across programs, by the restore's own lock). An attached
// window's search and restore are the service's.
void TFrm_Main::RestorePicturesCommand() {
    if (auto* open = findChild<TFrm_Srv_FileRestore*>()) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* dialog = new TFrm_Srv_FileRestore(
        services_, JobsForDialogs(),
        [this](EntryKind kind, const QString& text) { service_->Status().StatusEntry(kind, text, EntryContext{}); },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}
