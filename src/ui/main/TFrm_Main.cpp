#include "ui/main/TFrm_Main.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QTimer>
#include <QToolButton>

#include "base/InfoBox.h"
#include "base/ProcessValues.h"
#include "service/TransferService.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/UiServices.h"
#include "ui/main/AttachedLink.h"
#include "ui/main/InProcessLink.h"
#include "ui/main/MainStatusBar.h"
#include "ui/main/ProgressStrip.h"
#include "ui/main/TransferListView.h"
#include "ui/main/TrayIcon.h"
#include "ui/wait/WaitOverlays.h"

TFrm_Main::TFrm_Main(UiServices& services, DataModule& data) : services_(services), data_(&data) {
    SetupWindow();
    service_ = std::make_unique<TransferService>(services_.values, data, services_.setup, *this, clock_);
    service_->SetBandwidthBudget(services_.bandwidth);
    link_ = std::make_unique<InProcessLink>(*service_);
    SetupTray();
    statusBar_->Start(QDateTime::currentDateTime());
    statusBar_->SetBandwidthSource([this] { return service_->Bandwidth().StatusText(); });
}

// Attached to the service: the limit in force is the service's, and no panel shows it here.
TFrm_Main::TFrm_Main(UiServices& services, const ChannelClient::Options& channel)
    : services_(services), data_(nullptr) {
    SetupWindow();
    link_ = std::make_unique<AttachedLink>(channel, *this, [this](std::function<void()> job) { StartJob(job); });
    SetupTray();
    statusBar_->Start(QDateTime::currentDateTime());
}

TFrm_Main::~TFrm_Main() {
    // From here on the window runs no more work for other threads: a thread that still asks
    // (a worker past the exit wait) returns at once instead of waiting for a loop that ended.
    handOver_.Close();
    if (exitThread_.joinable()) exitThread_.join();
    JoinJobs();
    link_.reset();
    service_.reset();
    services_.wait.SetMainMenu(nullptr);
}

void TFrm_Main::AttachStore(StoreKind kind, std::unique_ptr<StoreDriver> driver, int lane) {
    service_->SetStoreDriver(kind, driver.get(), lane);
    drivers_.push_back(std::move(driver));
}

bool TFrm_Main::WorkerStillEnding() const { return link_->WorkerStillEnding(); }

void TFrm_Main::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (firstShown_) return;
    firstShown_ = true;
    link_->Begin();
}

void TFrm_Main::closeEvent(QCloseEvent* event) {
    if (quitting_) {
        event->accept();
        return;
    }
    event->ignore();
    if (tray_) hide();
}

void TFrm_Main::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !tray_ || !(windowState() & Qt::WindowMinimized)) return;
    // Minimising puts the window into the tray instead of the taskbar.
    QTimer::singleShot(0, this, [this] {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        hide();
    });
}

// UiSink: every call runs on the GUI thread; callers on other threads wait for it.

void TFrm_Main::AddListEntry(const ListEntry& entry) {
    handOver_.Run([&] { LV_Status->AddEntry(entry); });
}

void TFrm_Main::SetStoreCaption(const QString& caption) {
    handOver_.Run([&] { progress_->SetStoreCaption(caption); });
}

void TFrm_Main::ProgressPanel(ProgressOp operation, int fileCount) {
    handOver_.Run([&] { progress_->Operation(operation, fileCount); });
}

void TFrm_Main::ShowPartProgress(const PartProgressView& view) {
    handOver_.Run([&] { progress_->ShowPart(view); });
}

void TFrm_Main::SetStatusPanels(const QString& accountPanel, const QString& statusPanel) {
    handOver_.Run([&] { statusBar_->SetPanels(accountPanel, statusPanel); });
}

void TFrm_Main::SetStatusPanel(const QString& statusPanel) {
    handOver_.Run([&] { statusBar_->SetStatusPanel(statusPanel); });
}

void TFrm_Main::SetServiceSwitch(const QString& caption, int imageIndex) {
    handOver_.Run([&] {
        B_X_Gsxx->setText(caption);
        B_X_Gsxx->setIcon(Appearance::ToolImage(imageIndex));
        B_X_Gsxx->setToolTip(QString());
    });
}

void TFrm_Main::ShowWait(const QString& text) {
    handOver_.Run([&] { services_.wait.ShowWait(true, text, this); });
}

void TFrm_Main::HideWait() {
    handOver_.Run([&] { services_.wait.ShowWait(false, QString(), this); });
}

void TFrm_Main::ShowInfo(const QString& text) {
    handOver_.Run([&] { services_.info.ShowInfo(text); });
}

// Without a notification area the window stays shown (SetupTray), and its list and status
// bar already say what the notice would.
void TFrm_Main::ShowTrayNotice(const QString& title, const QString& text) {
    handOver_.Run([&] {
        if (tray_) tray_->ShowNotice(title, text);
    });
}

void TFrm_Main::SetGivenUpPanel(const QString& text, const QString& hint) {
    handOver_.Run([&] { statusBar_->SetGivenUpPanel(text, hint); });
}
