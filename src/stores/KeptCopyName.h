#pragma once

#include <QDateTime>
#include <QString>

// The name under which a store keeps the copy it holds of a file when a different one
// replaces it, in the same folder: "a.jpg" -> "a.20240506070809.jpg" (the local time of the
// replacement). Such copies are never removed by this program, so nothing a re-send
// replaces is ever lost.
namespace KeptCopyName {

// The longest name, in UTF-8 bytes, that every store takes (the usual file-system limit).
inline constexpr int kMaxBytes = 255;

// The stem is shortened (whole characters, never half a surrogate pair) where the name
// would be longer than maxBytes; the date-time and the extension always stay.
QString For(const QString& finalName, const QDateTime& when, int maxBytes = kMaxBytes);

}  // namespace KeptCopyName
