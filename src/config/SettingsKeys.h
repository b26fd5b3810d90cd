#pragma once

#include <QStringView>
#include <span>

#include "config/ServiceSettings.h"

// The keys of config.ini, in file order, with type, default and where each lives in the
// service settings. Every reader and writer of the file takes names and defaults from here.

namespace SettingsSection {
inline constexpr QStringView kMode = u"Mode_Cfg";
inline constexpr QStringView kPath = u"Path_Cfg";
inline constexpr QStringView kBaidu = u"Baidu_NetDisk_Cfg";
inline constexpr QStringView kFtp = u"Ftp_Cfg";
inline constexpr QStringView kDingtalk = u"Dingtalk_Cfg";
inline constexpr QStringView kTransfer = u"Transfer_Cfg";
inline constexpr QStringView kOther = u"Other";
}  // namespace SettingsSection

enum class SettingType { Integer, Text };

struct SettingKey {
    QStringView section;
    QStringView key;
    SettingType type;
    int integerDefault;
    QStringView textDefault;
    bool secret;         // stored in the protected form
    bool savedByDialog;  // written when the storage dialog saves; learned values are not
    // Where the key lives in the service settings; both null for the keys of section Other.
    int& (*integerField)(ServiceSettings&);
    QString& (*textField)(ServiceSettings&);

    bool InServiceSettings() const { return integerField != nullptr || textField != nullptr; }
    int& Integer(ServiceSettings& settings) const { return integerField(settings); }
    int Integer(const ServiceSettings& settings) const { return integerField(const_cast<ServiceSettings&>(settings)); }
    QString& Text(ServiceSettings& settings) const { return textField(settings); }
    const QString& Text(const ServiceSettings& settings) const {
        return textField(const_cast<ServiceSettings&>(settings));
    }
};

// Every key, in the order of the file's sections and keys.
std::span<const SettingKey> AllSettingKeys();

// Key names are unique across the sections; null when the name is not a key of the file.
const SettingKey* FindSettingKey(QStringView key);
