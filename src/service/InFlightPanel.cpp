#include "service/InFlightPanel.h"

#include <QStringList>

class InFlightPanel::LaneSink final : public UiSink {
public:
    LaneSink(InFlightPanel& panel, int lane) : panel_(panel), lane_(lane) {}

    void AddListEntry(const ListEntry& entry) override { Sink().AddListEntry(entry); }
    void SetStoreCaption(const QString& caption) override { panel_.Caption(lane_, caption); }
    void ProgressPanel(ProgressOp operation, int fileCount) override { panel_.Panel(lane_, operation, fileCount); }
    void ShowPartProgress(const PartProgressView& view) override { Sink().ShowPartProgress(view); }
    void SetStatusPanels(const QString& accountPanel, const QString& statusPanel) override {
        Sink().SetStatusPanels(accountPanel, statusPanel);
    }
    void SetStatusPanel(const QString& statusPanel) override { Sink().SetStatusPanel(statusPanel); }
    void SetServiceSwitch(const QString& caption, int imageIndex) override {
        Sink().SetServiceSwitch(caption, imageIndex);
    }
    void ShowWait(const QString& text) override { Sink().ShowWait(text); }
    void HideWait() override { Sink().HideWait(); }
    void ShowInfo(const QString& text) override { Sink().ShowInfo(text); }
    void ShowTrayNotice(const QString& title, const QString& text) override { Sink().ShowTrayNotice(title, text); }
    void SetGivenUpPanel(const QString& text, const QString& hint) override { Sink().SetGivenUpPanel(text, hint); }

private:
    UiSink& Sink() { return panel_.sink_; }

    InFlightPanel& panel_;
    int lane_;
};

InFlightPanel::InFlightPanel(UiSink& sink) : sink_(sink) {}

InFlightPanel::~InFlightPanel() = default;

UiSink& InFlightPanel::SinkOf(int lane) {
    std::lock_guard lock(mutex_);
    std::unique_ptr<LaneSink>& sink = sinks_[lane];
    if (!sink) sink = std::make_unique<LaneSink>(*this, lane);
    return *sink;
}

void InFlightPanel::Caption(int lane, const QString& caption) {
    std::lock_guard lock(mutex_);
    lanes_[lane].caption = caption;
    ShowCaption();
}

void InFlightPanel::Panel(int lane, ProgressOp operation, int fileCount) {
    std::lock_guard lock(mutex_);
    Lane& row = lanes_[lane];
    switch (operation) {
        case ProgressOp::Begin:
            row = Lane{row.caption, fileCount, 0, true};
            open_ = true;
            sink_.ProgressPanel(ProgressOp::Begin, FilesToGo());
            break;
        case ProgressOp::End:
            row = Lane{};
            ShowCaption();
            for (const auto& [other, state] : lanes_)
                if (state.open) return;
            if (open_) sink_.ProgressPanel(ProgressOp::End, 0);
            open_ = false;
            break;
        case ProgressOp::Step:
            ++row.steps;
            sink_.ProgressPanel(operation, fileCount);
            break;
        default:
            sink_.ProgressPanel(operation, fileCount);
    }
}

int InFlightPanel::FilesToGo() const {
    int files = 0;
    for (const auto& [lane, row] : lanes_)
        if (row.open) files += qMax(0, row.files - row.steps);
    return files;
}

void InFlightPanel::ShowCaption() {
    QStringList parts;
    for (const auto& [lane, row] : lanes_)
        if (!row.caption.isEmpty()) parts.append(row.caption);
    const QString caption = parts.join(u' ');
    if (shownCaption_ == caption) return;
    shownCaption_ = caption;
    sink_.SetStoreCaption(caption);
}
