#pragma once

#include "transfer/ForwardingSink.h"

// What a lane says to the panel: the row's begin and end are the whole store's.
class LaneSink final : public ForwardingSink {
public:
    using ForwardingSink::ForwardingSink;

    void ProgressPanel(ProgressOp operation, int fileCount) override {
        if (operation != ProgressOp::Begin && operation != ProgressOp::End)
            Target().ProgressPanel(operation, fileCount);
    }
};
