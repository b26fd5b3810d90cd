#include "restore/RestoreSink.h"

// The panel shows the bytes of the current file; a count smaller than the last one starts
// the next file.
void RestoreSink::ShowPartProgress(const PartProgressView& view) {
    if (view.position < current_) finished_ += current_;
    current_ = view.position;
    if (onBytes_) onBytes_(Bytes());
}

void RestoreSink::ProgressPanel(int operation, int) {
    if (operation != ProgressOp::kEnd) return;
    finished_ += current_;
    current_ = 0;
}
