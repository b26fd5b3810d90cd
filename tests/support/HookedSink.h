#pragma once

#include <functional>

#include "support/RecordingSink.h"

// A RecordingSink that, before recording, runs the hook that matches the call, on the calling
// thread: a test acts at a chosen moment of a transfer (a part sent, the panel shown).
class HookedSink final : public RecordingSink {
public:
    std::function<void(const PartProgressView&)> onPartProgress;
    std::function<void(ProgressOp operation)> onPanel;

    void ProgressPanel(ProgressOp operation, int fileCount) override;
    void ShowPartProgress(const PartProgressView& view) override;
};
