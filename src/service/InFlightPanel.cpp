/*
 * Merges the progress reports of several lanes into one sink. Each LaneSink tags its captions and
 * progress calls with its lane, and Caption and Panel update lanes_ and forward the combined
 * state. The sink is called with mutex_ held, which keeps reports in order but means it must not
 * report back through a lane's sink from within such a call.
 */
#include "service/InFlightPanel.h"

#include <QStringList>

#include "transfer/ForwardingSink.h"

class InFlightPanel::LaneSink final : public ForwardingSink {
public:
    LaneSink(InFlightPanel& panel, int lane) : ForwardingSink(panel.sink_), panel_(panel), lane_(lane) {}

    void SetStoreCaption(const QString& caption) override { panel_.Caption(lane_, caption); }
    void ProgressPanel(ProgressOp operation, int fileCount) override { panel_.Panel(lane_, operation, fileCount); }

private:
    InFlightPanel& panel_;
    int lane_;
};

InFlightPanel::InFlightPanel(UiSink& sink) : sink_(sink) {}

InFlightPanel::~InFlightPanel() = default;

UiSink& InFlightPanel::SinkOf(int lane) {
    std::lock_guard lock(mutex_);
    // Made at the first request and kept as long as the panel, so the returned reference stays
    // valid between rows.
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
            // With lane 0 at 1 of 4 files done and lane 1 beginning 3, the gauge is given 3 + 3 =
            // 6.
            sink_.ProgressPanel(ProgressOp::Begin, FilesToGo());
            break;
        case ProgressOp::End:
            row = Lane{};
            // Comes before the early return below, so the finished row's caption goes even while
            // other lanes keep the panel open.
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
    // shownCaption_ starts without a value, so even an empty first caption is passed on.
    if (shownCaption_ == caption) return;
    shownCaption_ = caption;
    sink_.SetStoreCaption(caption);
}
