/*
 * Gives each copy state its display text and ranks the states by a private weight, so that the
 * states found for several copies can be folded into the worst one.
 */
#include "transfer/CopyState.h"

namespace CopyStates {

QString Text(CopyState state) {
    switch (state) {
        case CopyState::Ok:
            return QStringLiteral("正常");
        case CopyState::Missing:
            return QStringLiteral("缺失");
        case CopyState::SizeDiffers:
            return QStringLiteral("大小不符");
        case CopyState::ContentDiffers:
            return QStringLiteral("内容不符");
        case CopyState::NotCheckable:
            return QStringLiteral("无法校验");
    }
    return {};
}

namespace {

// This ranking is kept apart from the enum's numbering: NotCheckable is declared last but weighs
// just 1.
int Weight(CopyState state) {
    switch (state) {
        case CopyState::Ok:
            return 0;
        case CopyState::NotCheckable:
            return 1;
        case CopyState::ContentDiffers:
            return 2;
        case CopyState::SizeDiffers:
            return 3;
        case CopyState::Missing:
            return 4;
    }
    return 0;
}

}  // namespace

// Equal weights keep a; Ok weighs 0, so it is a neutral start for a fold.
CopyState Worse(CopyState a, CopyState b) { return Weight(b) > Weight(a) ? b : a; }

}  // namespace CopyStates
