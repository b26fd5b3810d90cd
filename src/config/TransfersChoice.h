#pragma once

#include <QString>

// Whether the transfers are to run: the switch's last choice, kept in config.ini of the
// program folder (`[Service] TransfersOn`, 1 or 0) so the service starts the way it was left.
// Nothing chosen yet reads as on: a new installation backs up.
bool SavedTransfersOn(const QString& programFolder);
// Throws AppError when config.ini cannot be written.
void SaveTransfersOn(const QString& programFolder, bool on);
