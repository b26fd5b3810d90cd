#pragma once

#include <QString>

#include "config/ServiceSettings.h"

// Where restored pictures may go: the backup folder, the restore folder, or a folder below
// either (the places the program writes anyway). A folder is compared by its absolute,
// cleaned path, and where it exists already by the path its links lead to.
namespace RestoreTarget {

// The folder as it is used (absolute, with "/" at its end), or empty with `why` set when
// the folder is none of those places.
QString Checked(const QString& folder, const ServiceSettings& settings, QString& why);

}  // namespace RestoreTarget
