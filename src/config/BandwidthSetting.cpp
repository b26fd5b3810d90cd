/*
 * Reads the bandwidth limit text, trimmed and with whitespace runs reduced to single blanks.
 */
#include "config/BandwidthSetting.h"

#include "config/SettingsFile.h"
#include "config/SettingsKeys.h"

QString ReadBandwidthSetting(const QString& programFolder) {
    return ReadSettingText(programFolder, SettingsSection::kTransfer, u"T_bandwidth_limit").simplified();
}
