#pragma once

#include "base/ProcessValues.h"

// The version label of the database dialog and the About box. The build's label names the
// Windows edition it was made for; it stays the product's label on every platform.
inline QString FullVersionLabel(const ProcessValues& values) {
    return values.VersionLabel() + QStringLiteral("Windows64位");
}
