#pragma once

#include <QJsonArray>
#include <QJsonObject>

#include "config/ServiceSettings.h"
#include "config/SettingName.h"

// The storage dialog's keys of config.ini as a message between a window and the service
// carries them: each key the dialog saves, under its own name. A stored secret never travels
// to a window: the service sends only which secrets are set; a window sends what was typed,
// and a secret field left empty means "keep the stored one".

// Every key the dialog saves; the secrets only when `withSecrets` (what a window typed).
QJsonObject DialogSettingsJson(const ServiceSettings& settings, bool withSecrets);
// The dialog's keys found in `json` over the defaults; everything else at its default.
ServiceSettings DialogSettingsFromJson(const QJsonObject& json);

// The dialog's secrets that hold a value.
SettingNames SetDialogSecrets(const ServiceSettings& settings);
// Each dialog secret left empty in `typed` takes its value from `stored`.
void KeepStoredDialogSecrets(ServiceSettings& typed, const ServiceSettings& stored);

QJsonArray SettingNamesJson(const SettingNames& names);
SettingNames SettingNamesFromJson(const QJsonArray& json);
