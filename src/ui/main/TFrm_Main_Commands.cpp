// The main window's commands and the exit sequence.
#include <QApplication>
#include <QDir>
#include <QUrl>

#include "base/AppError.h"
#include "base/InfoBox.h"
#include "base/ProcessValues.h"
#include "db/DataModule.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"
#include "service/TransferService.h"
#include "ui/about/TFrm_About.h"
#include "ui/dbcfg/DbLogins.h"
#include "ui/dbcfg/TFrm_Srv_DBCfg.h"
#include "ui/kit/ShellOpener.h"
#include "ui/kit/UiServices.h"
#include "ui/kit/WebLinks.h"
#include "ui/main/ServiceLink.h"
#include "ui/main/TFrm_Main.h"

// Dialogs opened from the main window are modal without a nested event loop: shown, and
// destroyed when they close.
void TFrm_Main::ShowModal(QDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

bool TFrm_Main::RefuseWhenAttached() {
    if (!link_->AttachedToService()) return false;
    services_.info.ShowInfo(kNotThroughServiceText);
    return true;
}

bool TFrm_Main::RefuseWhileRunning(bool throughService) {
    if (!throughService && RefuseWhenAttached()) return true;
    if (!link_->TransfersOn()) return false;
    services_.info.ShowInfo(kRefusedWhileRunning);
    return true;
}

void TFrm_Main::B_X_GsxxClick() { link_->RequestTransfers(!link_->TransfersOn()); }

void TFrm_Main::B_X_SjkpzClick() {
    if (RefuseWhileRunning(true)) return;
    auto* dialog = new TFrm_Srv_DBCfg(services_, this);
    dialog->SetMode(TFrm_Srv_DBCfg::kReconfigurationMode);
    if (std::shared_ptr<DbLogins> logins = link_->DatabaseLogins()) dialog->SetServiceLogins(std::move(logins));
    handOver_.CloseAlong(&dialog->HandOver());  // at exit its connect worker stops waiting for it
    ShowModal(dialog);
}

void TFrm_Main::OpenFolderCommand(const QString& folderName) {
    // The data folder is the service's: an attached window never opens it.
    if (RefuseWhenAttached()) return;
    const QString folder =
        folderName.isEmpty() ? services_.values.programFolder : services_.values.programFolder + u'/' + folderName;
    if (!QDir(folder).exists()) {
        services_.info.ShowInfo(QStringLiteral("文件夹不存在：") + QDir::toNativeSeparators(folder));
        return;
    }
    if (!services_.shell.Open(QUrl::fromLocalFile(folder))) {
        services_.info.ShowInfo(QStringLiteral("无法打开：") + QDir::toNativeSeparators(folder));
    }
}

void TFrm_Main::WebSiteCommand() { WebLinks::OpenWebSite(services_); }

void TFrm_Main::AboutCommand() { ShowModal(new TFrm_About(services_, this)); }

// With an upgrade pending the user has already chosen to leave: no question.
void TFrm_Main::ExitCommand() {
    if (exiting_) return;
    if (!UpgradePending() && !services_.info.AskYesNo(QStringLiteral("是否确定退出系统？"))) return;
    // Another request (the tray's, a session end) may have been answered while this question
    // was open: that exit is under way.
    if (exiting_) return;
    BeginExit();
    RunExitThread();
}

void TFrm_Main::RunExitThread() {
    exitThread_ = std::thread([this] {
        try {
            link_->Exit();
        } catch (const std::exception& e) {
            services_.log.WriteErrorLog(0, services_.values.currentAccountSetId, -1, LocationCode::kMainWindow,
                                        ErrorText(e));
        }
        handOver_.Run([this] { FinishExit(); });
    });
}

void TFrm_Main::FinishExit() {
    if (data_) data_->Pool().Close();
    quitting_ = true;
    QApplication::quit();
    if (UpgradePending()) StartUpgrader();
}
