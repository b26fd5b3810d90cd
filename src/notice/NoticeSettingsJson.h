#pragma once

#include <QJsonObject>
#include <QString>

#include "config/SettingName.h"
#include "notice/NoticeSettings.h"

// The notice channels of Notice_Cfg as a message between a window and the service carries
// them, under the keys of the section. As for the storage settings (config/DialogSettingsJson.h),
// a stored secret never travels to a window, and an empty secret a window sends means "keep".

QJsonObject NoticeSettingsJson(const NoticeSettings& settings, bool withSecrets);
NoticeSettings NoticeSettingsFromJson(const QJsonObject& json);

// The secrets that hold a value, as [Notice_Cfg] names.
SettingNames SetNoticeSecrets(const NoticeSettings& settings);
// Each secret left empty in `typed` takes its value from `stored`.
void KeepStoredNoticeSecrets(NoticeSettings& typed, const NoticeSettings& stored);
// The secrets of the section that config.ini holds and this process cannot open.
SettingNames UnreadableNoticeSecrets(const QString& programFolder);
