#pragma once

#include <QString>
#include <functional>
#include <mutex>

#include "transfer/UiSink.h"

// The service's UiSink when no window is there: the entries are in the daily logs already
// (the status model writes them), the progress and the wait overlay have nobody to show them
// to, and what a window would put in a box or a tray notice is told (the error log and the
// system's log) so it is not lost. The status bar's texts are kept for the status file.
class HeadlessSink final : public UiSink {
public:
    using Tell = std::function<void(const QString& text)>;
    explicit HeadlessSink(Tell tell) : tell_(std::move(tell)) {}

    void AddListEntry(const ListEntry&) override {}
    void SetStoreCaption(const QString&) override {}
    void ProgressPanel(ProgressOp, int) override {}
    void ShowPartProgress(const PartProgressView&) override {}
    void SetStatusPanels(const QString& accountPanel, const QString& statusPanel) override;
    void SetStatusPanel(const QString& statusPanel) override;
    void SetServiceSwitch(const QString&, int) override {}
    void ShowWait(const QString&) override {}
    void HideWait() override {}
    void ShowInfo(const QString& text) override { tell_(text); }
    void ShowTrayNotice(const QString& title, const QString& text) override;
    void SetGivenUpPanel(const QString&, const QString&) override {}

    // The status bar's service panel as last set ("状态：已启动服务[运行中…]").
    QString StatusPanel() const;

private:
    Tell tell_;
    mutable std::mutex mutex_;
    QString statusPanel_;
};
