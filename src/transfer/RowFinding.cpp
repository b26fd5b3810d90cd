#include "transfer/RowFinding.h"

// The flags keep what the worst state hides: a row with one missing and one differing file ends as
// Missing with both flags set. Files that are Ok add no detail.
void RowFinding::Add(const QString& name, CopyState fileState, const QString& why) {
    state = CopyStates::Worse(state, fileState);
    anyMissing = anyMissing || fileState == CopyState::Missing;
    anyDiffers = anyDiffers || fileState == CopyState::SizeDiffers || fileState == CopyState::ContentDiffers;
    if (fileState == CopyState::Ok) return;
    if (!detail.isEmpty()) detail += QStringLiteral("；");
    detail += name + CopyStates::Text(fileState);
    if (!why.isEmpty()) detail += QStringLiteral("（") + why + QStringLiteral("）");
}
