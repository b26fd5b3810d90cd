#include "config/SettingsKeys.h"

#include <array>

namespace {

namespace S = SettingsSection;
using SS = ServiceSettings;

enum Flags : unsigned { kPlain = 0, kSecret = 1, kDialog = 2 };

constexpr SettingKey Int(QStringView section, QStringView key, int def, int SS::*field, unsigned flags) {
    return {section, key,    SettingType::Integer, def, {}, (flags & kSecret) != 0, (flags & kDialog) != 0,
            field,   nullptr};
}

constexpr SettingKey Text(QStringView section, QStringView key, QString SS::*field, unsigned flags) {
    return {section, key, SettingType::Text, 0, u"", (flags & kSecret) != 0, (flags & kDialog) != 0, nullptr, field};
}

constexpr std::array kKeys{
    Int(S::kMode, u"M_flag0", 1, &SS::M_flag0, kDialog),
    Int(S::kMode, u"M_flag1", 0, &SS::M_flag1, kDialog),
    Text(S::kPath, u"Bak_path", &SS::Bak_path, kDialog),
    Text(S::kPath, u"Restore_path", &SS::Restore_path, kDialog),
    Int(S::kBaidu, u"B_N_flag", 0, &SS::B_N_flag, kDialog),
    Text(S::kBaidu, u"B_N_username", &SS::B_N_username, kDialog),
    Text(S::kBaidu, u"B_N_password", &SS::B_N_password, kDialog | kSecret),
    Text(S::kBaidu, u"B_N_code", &SS::B_N_code, kDialog | kSecret),
    Text(S::kBaidu, u"B_N_folder", &SS::B_N_folder, kDialog),
    Text(S::kBaidu, u"B_N_access_token", &SS::B_N_access_token, kSecret),
    Text(S::kBaidu, u"B_N_refresh_token", &SS::B_N_refresh_token, kSecret),
    Int(S::kBaidu, u"B_N_expires_in", 0, &SS::B_N_expires_in, kPlain),
    Text(S::kBaidu, u"B_N_date_token", &SS::B_N_date_token, kPlain),
    Int(S::kFtp, u"F_flag", 0, &SS::F_flag, kDialog),
    Text(S::kFtp, u"F_host", &SS::F_host, kDialog),
    Int(S::kFtp, u"F_port", 21, &SS::F_port, kDialog),
    Text(S::kFtp, u"F_username", &SS::F_username, kDialog),
    Text(S::kFtp, u"F_password", &SS::F_password, kDialog | kSecret),
    Text(S::kFtp, u"F_folder", &SS::F_folder, kDialog),
    Int(S::kDingtalk, u"D_flag", 0, &SS::D_flag, kDialog),
    Text(S::kDingtalk, u"D_clientid", &SS::D_clientid, kDialog),
    Text(S::kDingtalk, u"D_clientsecret", &SS::D_clientsecret, kDialog | kSecret),
    Text(S::kDingtalk, u"D_access_token", &SS::D_access_token, kSecret),
    Int(S::kDingtalk, u"D_expires_in", 0, &SS::D_expires_in, kPlain),
    Text(S::kDingtalk, u"D_date_token", &SS::D_date_token, kPlain),
    Text(S::kDingtalk, u"D_userid", &SS::D_userid, kDialog),
    Text(S::kDingtalk, u"D_useruid", &SS::D_useruid, kPlain),
    Text(S::kDingtalk, u"D_spacename", &SS::D_spacename, kDialog),
    Text(S::kDingtalk, u"D_spaceid", &SS::D_spaceid, kPlain),
    Text(S::kDingtalk, u"D_spaceuid", &SS::D_spaceuid, kPlain),
    Text(S::kDingtalk, u"D_folder", &SS::D_folder, kDialog),
    Text(S::kDingtalk, u"D_folderid", &SS::D_folderid, kPlain),
    Text(S::kDingtalk, u"D_folderuid", &SS::D_folderuid, kPlain),
    Int(S::kOther, u"MoreSoft", 0, nullptr, kPlain),
    Int(S::kOther, u"Soft_ID", -1, nullptr, kPlain),
};

}  // namespace

std::span<const SettingKey> AllSettingKeys() { return kKeys; }

const SettingKey* FindSettingKey(QStringView key) {
    for (const SettingKey& entry : kKeys) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}
