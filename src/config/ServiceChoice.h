#pragma once

#include <QString>

// The last choice of the service switch, kept in config.ini ([Service] TransfersOn, 1 unless
// set): the service runs its transfers after a restart of the machine or of the service
// unless the switch was last put off.
bool ReadTransfersSwitchedOn(const QString& programFolder);
// Throws AppError when config.ini cannot be written.
void WriteTransfersSwitchedOn(const QString& programFolder, bool on);
