#include "config/ServiceChoice.h"

#include "config/SettingsFile.h"

namespace {

constexpr QStringView kSection = u"Service";
constexpr QStringView kKey = u"TransfersOn";

}  // namespace

bool ReadTransfersSwitchedOn(const QString& programFolder) {
    return ReadSettingInteger(programFolder, kSection, kKey, 1) != 0;
}

void WriteTransfersSwitchedOn(const QString& programFolder, bool on) {
    WriteSettingInteger(programFolder, kSection, kKey, on ? 1 : 0);
}
