#pragma once

#include <QString>

struct UpdateInfo;

// Where the system's package manager installs the program (the Linux package of the service),
// the update dialog offers no download: it says how to install the new release.
QString PackageUpgradeText(const UpdateInfo& newest);
