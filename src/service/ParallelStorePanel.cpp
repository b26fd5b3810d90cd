/*
 * Merges the progress of stores running at the same time into one window panel. Each store reports
 * to its own StoreSink, which holds back captions and the panel's begin and end and lets steps
 * through after counting them. Step and Done update steps_ and working_ under the mutex and
 * rebuild the caption from them, so captions reach the window in order. Begin must come before the
 * stores start, and End after the last Done.
 */
#include "service/ParallelStorePanel.h"

#include "service/StoreConfig.h"
#include "transfer/ForwardingSink.h"

// What one store says to the window: its own begin, end and caption are the shared panel's.
class ParallelStorePanel::StoreSink final : public ForwardingSink {
public:
    StoreSink(ParallelStorePanel& panel, StoreKind kind) : ForwardingSink(panel.sink_), panel_(panel), kind_(kind) {}

    void SetStoreCaption(const QString&) override {}
    void ProgressPanel(ProgressOp operation, int fileCount) override {
        if (operation == ProgressOp::Begin || operation == ProgressOp::End) return;
        // Step releases the lock on return, so the forwarded call below runs outside it and steps
        // of two stores may interleave there.
        if (operation == ProgressOp::Step) panel_.Step(kind_);
        Target().ProgressPanel(operation, fileCount);
    }

private:
    ParallelStorePanel& panel_;
    StoreKind kind_;
};

ParallelStorePanel::ParallelStorePanel(UiSink& sink, QStringList files, QString direction)
    : sink_(sink), files_(std::move(files)), direction_(std::move(direction)) {
    for (const StoreKind kind : StoreConfig::kAllStores)
        sinks_[StoreConfig::Index(kind)] = std::make_unique<StoreSink>(*this, kind);
}

ParallelStorePanel::~ParallelStorePanel() = default;

void ParallelStorePanel::Begin(const QList<StoreKind>& kinds) {
    std::lock_guard lock(mutex_);
    for (const StoreKind kind : kinds) working_[StoreConfig::Index(kind)] = true;
    ShowCaption();
    // Two stores with 3 files each open a panel of 6.
    sink_.ProgressPanel(ProgressOp::Begin, int(files_.size() * kinds.size()));
}

UiSink& ParallelStorePanel::SinkOf(StoreKind kind) { return *sinks_[StoreConfig::Index(kind)]; }

void ParallelStorePanel::Step(StoreKind kind) {
    std::lock_guard lock(mutex_);
    ++steps_[StoreConfig::Index(kind)];
    ShowCaption();
}

void ParallelStorePanel::Done(StoreKind kind) {
    std::lock_guard lock(mutex_);
    working_[StoreConfig::Index(kind)] = false;
    ShowCaption();
}

void ParallelStorePanel::End() { sink_.ProgressPanel(ProgressOp::End, 0); }

void ParallelStorePanel::ShowCaption() {
    QStringList parts;
    for (const StoreKind kind : StoreConfig::kAllStores) {
        const int i = StoreConfig::Index(kind);
        if (!working_[i]) continue;
        const int step = steps_[i];
        // Steps count from 1: step 2 shows files_.at(1). Before the first step, or past the list's
        // end, the store appears without a file name.
        const QString file = step > 0 && step <= files_.size() ? files_.at(step - 1) : QString();
        parts.append(u'[' + StoreConfig::Name(kind) + direction_ + file);
    }
    sink_.SetStoreCaption(parts.join(u' '));
}
