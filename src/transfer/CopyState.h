#pragma once

#include <QString>

// What a verification finds out about one copy of a picture on one store.
enum class CopyState {
    Ok,              // present and of the local size (and content, when compared)
    Missing,         // the store does not have it
    SizeDiffers,     // present with another size than the local file
    ContentDiffers,  // same size, other bytes
    NotCheckable,    // nothing to compare with: the local file is gone, or the store gives no size
};

namespace CopyStates {

inline constexpr int kCount = 5;

inline int Index(CopyState state) { return static_cast<int>(state); }

// "正常", "缺失", "大小不符", "内容不符", "无法校验".
QString Text(CopyState state);

// The state that says more about a row: a copy that is gone outweighs one that differs,
// which outweighs one that could not be checked.
CopyState Worse(CopyState a, CopyState b);

// A copy that is not what was backed up: gone (sending the row again mends it) or different
// (the stored copy may be the good one: sent again only when asked for by name).
inline bool IsProblem(CopyState state) {
    return state == CopyState::Missing || state == CopyState::SizeDiffers || state == CopyState::ContentDiffers;
}

}  // namespace CopyStates
