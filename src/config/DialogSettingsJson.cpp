/*
 * Carries the dialog's settings to and from JSON and deals with the secrets left out on the way.
 * The functions that handle settings walk the same key table through ForEachDialogKey, so the
 * savedByDialog flag alone decides which keys take part in all of them.
 */
#include "config/DialogSettingsJson.h"

#include "config/SettingsKeys.h"

namespace {

template <typename F>
void ForEachDialogKey(F&& f) {
    for (const SettingKey& entry : AllSettingKeys()) {
        if (entry.savedByDialog) f(entry);
    }
}

}  // namespace

QJsonObject DialogSettingsJson(const ServiceSettings& settings, bool withSecrets) {
    QJsonObject json;
    ForEachDialogKey([&](const SettingKey& entry) {
        // The key is left out altogether, not sent as an empty text.
        if (entry.secret && !withSecrets) return;
        const QString key = entry.key.toString();
        if (entry.type == SettingType::Integer)
            json.insert(key, entry.Integer(settings));
        else
            json.insert(key, entry.Text(settings));
    });
    return json;
}

ServiceSettings DialogSettingsFromJson(const QJsonObject& json) {
    ServiceSettings settings;
    ForEachDialogKey([&](const SettingKey& entry) {
        const QJsonValue value = json.value(entry.key.toString());
        // An absent key leaves the member as ServiceSettings initialises it.
        if (value.isUndefined()) return;
        // A value of the wrong JSON type raises no error: an integer key falls back to its table
        // default, a text key becomes empty.
        if (entry.type == SettingType::Integer)
            entry.Integer(settings) = value.toInt(entry.integerDefault);
        else
            entry.Text(settings) = value.toString();
    });
    return settings;
}

SettingNames SetDialogSecrets(const ServiceSettings& settings) {
    SettingNames set;
    ForEachDialogKey([&](const SettingKey& entry) {
        if (entry.secret && !entry.Text(settings).isEmpty())
            set.append({entry.section.toString(), entry.key.toString()});
    });
    return set;
}

void KeepStoredDialogSecrets(ServiceSettings& typed, const ServiceSettings& stored) {
    ForEachDialogKey([&](const SettingKey& entry) {
        // Only a completely empty text counts as not typed; a single blank replaces the stored
        // secret. A stored secret cannot be cleared this way.
        if (entry.secret && entry.Text(typed).isEmpty()) entry.Text(typed) = entry.Text(stored);
    });
}

QJsonArray SettingNamesJson(const SettingNames& names) {
    QJsonArray json;
    for (const SettingName& name : names)
        json.append(QJsonObject{{QStringLiteral("section"), name.section}, {QStringLiteral("key"), name.key}});
    return json;
}

SettingNames SettingNamesFromJson(const QJsonArray& json) {
    SettingNames names;
    // An entry without one of the members is kept, with an empty text in its place.
    for (const QJsonValue& value : json)
        names.append({value[QStringLiteral("section")].toString(), value[QStringLiteral("key")].toString()});
    return names;
}
