#include "config/TransfersChoice.h"

#include "config/IniFile.h"
#include "config/SettingsFile.h"

namespace {
const QString kSection = QStringLiteral("Service");
const QString kKey = QStringLiteral("TransfersOn");
}  // namespace

bool SavedTransfersOn(const QString& programFolder) {
    return IniFile(ConfigFilePath(programFolder)).ReadInteger(kSection, kKey, 1) != 0;
}

void SaveTransfersOn(const QString& programFolder, bool on) {
    IniFile(ConfigFilePath(programFolder)).WriteInteger(kSection, kKey, on ? 1 : 0);
}
