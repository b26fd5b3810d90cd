#pragma once

#include <QString>

// config.ini [Transfer_Cfg] T_bandwidth_limit alone, as the service reads it again while it
// runs: the bandwidth timetable's text (BandwidthTimetable); empty or absent: no limit.
QString ReadBandwidthSetting(const QString& programFolder);
