/*
 * Stands in for the main window during a soak run: calls from the service are passed through one
 * hand-over to the list, progress strip and status bar. Entry kinds and finished waits are counted
 * in atomics outside that hand-over, so the driver can poll them while the widgets catch up.
 */
#include "SoakWindow.h"

#include <QDateTime>
#include <QVBoxLayout>

#include "ui/main/MainStatusBar.h"
#include "ui/main/ProgressStrip.h"
#include "ui/main/TransferListModel.h"
#include "ui/main/TransferListView.h"

SoakWindow::SoakWindow(int maxEntries)
    : list_(new TransferListView(this)), progress_(new ProgressStrip(this)), statusBar_(new MainStatusBar(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(list_, 1);
    column->addWidget(progress_);
    column->addWidget(statusBar_);
    list_->SetMaxEntries(maxEntries);
    statusBar_->Start(QDateTime::currentDateTime());
    resize(964, 508);
}

// Closing here, in the destructor body, comes before QWidget deletes the child widgets that the
// handed-over lambdas point to.
SoakWindow::~SoakWindow() { handOver_.Close(); }

void SoakWindow::AddListEntry(const ListEntry& entry) {
    const int kind = static_cast<int>(entry.kind);
    // Counted before the hand-over, so a total may run ahead of the list. A kind outside 0 to 5 is
    // still listed but not counted.
    if (kind >= 0 && kind < 6) ++kinds_[kind];
    // The lambda borrows entry by reference, so it has to run before this call returns.
    handOver_.Run([&] { list_->AddEntry(entry); });
}

void SoakWindow::SetStoreCaption(const QString& caption) {
    handOver_.Run([&] { progress_->SetStoreCaption(caption); });
}

void SoakWindow::ProgressPanel(ProgressOp operation, int fileCount) {
    handOver_.Run([&] { progress_->Operation(operation, fileCount); });
}

void SoakWindow::ShowPartProgress(const PartProgressView& view) {
    handOver_.Run([&] { progress_->ShowPart(view); });
}

void SoakWindow::SetStatusPanels(const QString& accountPanel, const QString& statusPanel) {
    handOver_.Run([&] { statusBar_->SetPanels(accountPanel, statusPanel); });
}

void SoakWindow::SetStatusPanel(const QString& statusPanel) {
    handOver_.Run([&] { statusBar_->SetStatusPanel(statusPanel); });
}

// The switch, the wait overlay, information boxes and tray notices belong to the rest of the main window;
// the soak only needs to know when a sequence has finished.
void SoakWindow::SetServiceSwitch(const QString&, int) {}
void SoakWindow::ShowWait(const QString&) {}
// A restart counts as done once this has risen by two, one for the stop and one for the start.
void SoakWindow::HideWait() { ++hides_; }
void SoakWindow::ShowInfo(const QString&) {}
void SoakWindow::ShowTrayNotice(const QString&, const QString&) {}
void SoakWindow::SetGivenUpPanel(const QString& text, const QString& hint) {
    handOver_.Run([&] { statusBar_->SetGivenUpPanel(text, hint); });
}

qint64 SoakWindow::EntriesOfKind(EntryKind kind) const {
    const int index = static_cast<int>(kind);
    return index >= 0 && index < 6 ? kinds_[index].load() : 0;
}

QString SoakWindow::NewestStatus() const {
    const TransferListModel* model = list_->Model();
    // Row 0 is read as the newest entry; an empty list gives an empty string.
    return model->rowCount() > 0 ? model->index(0, 0).data().toString() : QString();
}
