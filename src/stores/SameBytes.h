#pragma once

#include <QString>

// Whether two local files hold the same bytes (a copy fetched from a store beside the file
// that would replace it). Throws AppError when either cannot be read.
bool SameBytes(const QString& path, const QString& otherPath);
