#pragma once

#include <QString>

// Puts a complete download in place of the file of that name, in one step: the older file
// stays as it was until then, and nothing partial ever stands under the final name.
// Throws LocalFileError when the file cannot be put there.
void PutFileInPlace(const QString& from, const QString& to);
