/*
 * Moves protected config.ini values from the user's scope into that of the running process. The
 * list of locked values goes to OpenWithUserScope, and its result comes back to StoreMovedSecrets
 * together with the same list. The stored text travels along as the identity of each value, so a
 * setting changed in the meantime is neither overwritten nor wrongly reported.
 */
#include "config/SecretMove.h"

#include <QStringList>
#include <algorithm>

#include "config/IniFile.h"
#include "config/SecretText.h"
#include "config/SettingsFile.h"
#include "logs/LocationCodes.h"
#include "logs/LogWriter.h"

namespace {

// Name and stored text must both match, so a value opened from a different text than the listed
// one is not found. The result points into locked and is valid only as long as that list is
// unchanged.
const LockedSecret* FindListed(const QList<LockedSecret>& locked, const OpenedSecret& opened) {
    const auto at = std::find_if(locked.cbegin(), locked.cend(), [&](const LockedSecret& entry) {
        return entry.name == opened.name && entry.stored == opened.stored;
    });
    return at == locked.cend() ? nullptr : &*at;
}

bool Contains(const QList<IniReplace>& made, const SettingName& name) {
    return std::any_of(made.cbegin(), made.cend(),
                       [&](const IniReplace& r) { return r.section == name.section && r.key == name.key; });
}

// Writes one record per setting, with its label but not its stored value.
void RecordRetype(const LogWriter& log, const SettingNames& retype) {
    for (const SettingName& name : retype) {
        log.WriteErrorLog(0, 0, -1, LocationCode::kSecretValue,
                          QStringLiteral("已保护的值无法迁移（") + name.Label() + QStringLiteral("），") +
                              kRetypeSecretText + QStringLiteral("：no account here can open it"));
    }
}

}  // namespace

QList<LockedSecret> ListLockedSecrets(const QString& programFolder) {
    QList<LockedSecret> locked;
    for (const IniWrite& value : IniFile(ConfigFilePath(programFolder)).ReadAllValues()) {
        if (IsUnreadableSecret(value.value)) locked.append({{value.section, value.key}, value.value});
    }
    return locked;
}

QList<OpenedSecret> OpenWithUserScope(const QList<LockedSecret>& locked) {
    QList<OpenedSecret> opened;
    for (const LockedSecret& entry : locked) {
        // This check also keeps out unmarked text, which ReadUserScopeSecret would hand back
        // unchanged as a readable value.
        if (!entry.stored.startsWith(kSecretMarker)) continue;  // only the user's own scope is the user's to open
        const SecretRead read = ReadUserScopeSecret(entry.stored);
        if (!read.unreadable) opened.append({entry.name, entry.stored, read.value});
    }
    return opened;
}

SecretMoveResult StoreMovedSecrets(const QString& programFolder, const QList<LockedSecret>& locked,
                                   const QList<OpenedSecret>& opened, const LogWriter& log) {
    QList<IniReplace> replacements;
    for (const OpenedSecret& entry : opened) {
        if (!FindListed(locked, entry)) continue;
        // All values are protected before the file is touched, so an exception from ProtectSecret
        // leaves config.ini as it was.
        replacements.append({entry.name.section, entry.name.key, entry.stored, ProtectSecret(entry.plain)});
    }
    const IniFile ini(ConfigFilePath(programFolder));
    const QList<IniReplace> made = replacements.isEmpty() ? QList<IniReplace>{} : ini.ReplaceStrings(replacements);
    SecretMoveResult result;
    // The file is read again for each setting that was not replaced. If it still holds text this
    // process cannot open, the setting goes to retype; if it now holds plain text, a value that
    // opens here, or no key at all, it goes into neither list.
    for (const LockedSecret& entry : locked) {
        if (Contains(made, entry.name)) {
            result.moved.append(entry.name);
        } else if (IsUnreadableSecret(ini.ReadString(entry.name.section, entry.name.key, QString()))) {
            // A value saved anew since it was listed is no longer anybody's to type again.
            result.retype.append(entry.name);
        }
    }
    RecordRetype(log, result.retype);
    return result;
}

SecretMoveResult MoveSecretsHere(const QString& programFolder, const LogWriter& log) {
    const QList<LockedSecret> locked = ListLockedSecrets(programFolder);
    // With nothing locked, neither the user's scope is tried nor the file written nor a record
    // made.
    if (locked.isEmpty()) return {};
    return StoreMovedSecrets(programFolder, locked, OpenWithUserScope(locked), log);
}

QString RetypeText(const SettingNames& settings) {
    if (settings.isEmpty()) return {};
    QStringList labels;
    for (const SettingName& name : settings) labels.append(name.Label());
    return QStringLiteral("以下设置已无法读取，") + kRetypeSecretText + QStringLiteral("：") +
           labels.join(QStringLiteral("、"));
}
