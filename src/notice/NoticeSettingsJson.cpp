/*
 * Converts the settings to and from JSON by the same key tables that the file code uses, and
 * handles the secrets around that exchange. A secret withheld on the way out comes back empty, and
 * KeepStoredNoticeSecrets then fills it from the stored settings. Two further functions name the
 * secrets that are set and those that cannot be opened.
 */
#include "notice/NoticeSettingsJson.h"

#include "config/IniFile.h"
#include "config/SecretText.h"
#include "config/SettingsFile.h"

QJsonObject NoticeSettingsJson(const NoticeSettings& settings, bool withSecrets) {
    QJsonObject json;
    for (const NoticeTextKey& entry : NoticeTextKeys()) {
        // A withheld secret has no key at all, rather than an empty value.
        if (!entry.secret || withSecrets) json.insert(entry.key.toString(), settings.*entry.field);
    }
    for (const NoticeIntegerKey& entry : NoticeIntegerKeys()) json.insert(entry.key.toString(), settings.*entry.field);
    return json;
}

NoticeSettings NoticeSettingsFromJson(const QJsonObject& json) {
    NoticeSettings settings;
    for (const NoticeTextKey& entry : NoticeTextKeys()) {
        const QJsonValue value = json.value(entry.key.toString());
        // A missing key keeps the default; a key present with a value that is no string empties
        // the field.
        if (!value.isUndefined()) settings.*entry.field = value.toString();
    }
    for (const NoticeIntegerKey& entry : NoticeIntegerKeys()) {
        const QJsonValue value = json.value(entry.key.toString());
        // A value that is no integer keeps the default, while 0 is raised to the minimum of 1.
        if (!value.isUndefined()) settings.*entry.field = qMax(entry.minimum, value.toInt(settings.*entry.field));
    }
    return settings;
}

SettingNames SetNoticeSecrets(const NoticeSettings& settings) {
    SettingNames set;
    for (const NoticeTextKey& entry : NoticeTextKeys()) {
        if (entry.secret && !(settings.*entry.field).isEmpty()) set.append({kNoticeSection, entry.key.toString()});
    }
    return set;
}

void KeepStoredNoticeSecrets(NoticeSettings& typed, const NoticeSettings& stored) {
    for (const NoticeTextKey& entry : NoticeTextKeys()) {
        if (entry.secret && (typed.*entry.field).isEmpty()) typed.*entry.field = stored.*entry.field;
    }
}

// Looks at the stored text itself, since a loaded NoticeSettings shows such a secret as empty,
// just like one not set.
SettingNames UnreadableNoticeSecrets(const QString& programFolder) {
    const IniFile ini(ConfigFilePath(programFolder));
    SettingNames unreadable;
    for (const NoticeTextKey& entry : NoticeTextKeys()) {
        if (entry.secret && IsUnreadableSecret(ini.ReadString(kNoticeSection, entry.key.toString(), {})))
            unreadable.append({kNoticeSection, entry.key.toString()});
    }
    return unreadable;
}
