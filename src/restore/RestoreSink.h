#pragma once

#include <functional>

#include "transfer/SilentSink.h"

// What a store run shows of its progress, turned into the bytes brought back so far. A
// restore has no transfer list or status bar: everything else a store says is dropped.
class RestoreSink final : public SilentSink {
public:
    explicit RestoreSink(std::function<void(qint64 bytes)> onBytes) : onBytes_(std::move(onBytes)) {}

    qint64 Bytes() const { return finished_ + current_; }

    void ShowPartProgress(const PartProgressView& view) override;
    void ProgressPanel(ProgressOp operation, int fileCount) override;

private:
    std::function<void(qint64)> onBytes_;
    qint64 finished_ = 0;  // of the files before the current one
    qint64 current_ = 0;   // of the current file
};
