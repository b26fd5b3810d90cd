#pragma once

#include <QWidget>
#include <atomic>

#include "transfer/UiSink.h"
#include "ui/kit/GuiHandOver.h"

class MainStatusBar;
class ProgressStrip;
class TransferListView;

// The parts of the main window that the service feeds, on the GUI thread of the offscreen
// platform: the transfer list, the progress panel and the status bar, reached through the
// window's own hand-over exactly as the main window forwards them. Counts what it was given,
// so the soak can follow the run without keeping the entries a second time.
class SoakWindow : public QWidget, public UiSink {
public:
    explicit SoakWindow(int maxEntries);
    ~SoakWindow() override;

    void AddListEntry(const ListEntry& entry) override;
    void SetStoreCaption(const QString& caption) override;
    void ProgressPanel(ProgressOp operation, int fileCount) override;
    void ShowPartProgress(const PartProgressView& view) override;
    void SetStatusPanels(const QString& accountPanel, const QString& statusPanel) override;
    void SetStatusPanel(const QString& statusPanel) override;
    void SetServiceSwitch(const QString& caption, int imageIndex) override;
    void ShowWait(const QString& text) override;
    void HideWait() override;
    void ShowInfo(const QString& text) override;
    void ShowTrayNotice(const QString& title, const QString& text) override;
    void SetGivenUpPanel(const QString& text, const QString& hint) override;

    // Entries of the kind received so far (any thread).
    qint64 EntriesOfKind(EntryKind kind) const;
    int HideWaitCount() const { return hides_.load(); }
    // The newest entry's status cell ("成功[123]"), GUI thread.
    QString NewestStatus() const;
    TransferListView* List() const { return list_; }

    // Drops window work still asked for (GUI thread), as the main window does before it goes.
    void CloseHandOver() { handOver_.Close(); }

private:
    GuiHandOver handOver_;
    TransferListView* list_;
    ProgressStrip* progress_;
    MainStatusBar* statusBar_;
    std::atomic<qint64> kinds_[6]{};
    std::atomic<int> hides_{0};
};
