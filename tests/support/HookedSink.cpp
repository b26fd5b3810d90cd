/*
 * Forwards each sink call to its hook, if one is set, then to the base class, which records it.
 */
#include "support/HookedSink.h"

void HookedSink::ProgressPanel(ProgressOp operation, int fileCount) {
    if (onPanel) onPanel(operation);
    RecordingSink::ProgressPanel(operation, fileCount);
}

void HookedSink::ShowPartProgress(const PartProgressView& view) {
    if (onPartProgress) onPartProgress(view);
    RecordingSink::ShowPartProgress(view);
}
