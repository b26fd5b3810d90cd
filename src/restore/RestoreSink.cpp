#include "restore/RestoreSink.h"

// The panel shows the bytes of the current file; each entry begins with a step of the files
// gauge, and the run ends with the panel's end.
void RestoreSink::ShowPartProgress(const PartProgressView& view) {
    current_ = view.position;
    if (onBytes_) onBytes_(Bytes());
}

void RestoreSink::ProgressPanel(ProgressOp operation, int) {
    if (operation != ProgressOp::Step && operation != ProgressOp::End) return;
    finished_ += current_;
    current_ = 0;
}
