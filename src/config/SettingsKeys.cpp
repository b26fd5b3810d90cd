#include "config/SettingsKeys.h"

#include <array>

namespace {

namespace S = SettingsSection;
using SS = ServiceSettings;

// The values are separate bits so that a row can combine them: kDialog | kSecret is 3 and passes
// both tests in Int and Text, while a token's kSecret alone is 1 and stays out of the dialog's
// save.
enum Flags : unsigned { kPlain = 0, kSecret = 1, kDialog = 2 };

// A key of section Mode_Cfg or Path_Cfg, or of one store's section.
template <auto Field>
auto& Top(SS& settings) {
    return settings.*Field;
}
// The member pointers are template arguments, not captured values, so an instantiation is an
// ordinary function whose address fits SettingKey. The return type follows the field: naming a
// QString field in an Int row does not compile.
template <auto Store, auto Field>
auto& Of(SS& settings) {
    return (settings.*Store).*Field;
}

constexpr SettingKey Int(QStringView section, QStringView key, int def, int& (*field)(SS&), unsigned flags) {
    // The text accessor stays null here and the integer accessor stays null in Text, so a caller
    // must look at the type before it calls either one.
    return {section, key,    SettingType::Integer, def, {}, (flags & kSecret) != 0, (flags & kDialog) != 0,
            field,   nullptr};
}

constexpr SettingKey Text(QStringView section, QStringView key, QString& (*field)(SS&), unsigned flags) {
    return {section, key, SettingType::Text, 0, u"", (flags & kSecret) != 0, (flags & kDialog) != 0, nullptr, field};
}

constexpr std::array kKeys{
    Int(S::kMode, u"M_flag0", 1, &Top<&SS::M_flag0>, kDialog),
    Int(S::kMode, u"M_flag1", 0, &Top<&SS::M_flag1>, kDialog),
    Text(S::kPath, u"Bak_path", &Top<&SS::Bak_path>, kDialog),
    Text(S::kPath, u"Restore_path", &Top<&SS::Restore_path>, kDialog),
    Int(S::kBaidu, u"B_N_flag", 0, &Of<&SS::baidu, &BaiduSettings::B_N_flag>, kDialog),
    Text(S::kBaidu, u"B_N_username", &Of<&SS::baidu, &BaiduSettings::B_N_username>, kDialog),
    Text(S::kBaidu, u"B_N_password", &Of<&SS::baidu, &BaiduSettings::B_N_password>, kDialog | kSecret),
    Text(S::kBaidu, u"B_N_code", &Of<&SS::baidu, &BaiduSettings::B_N_code>, kDialog | kSecret),
    Text(S::kBaidu, u"B_N_folder", &Of<&SS::baidu, &BaiduSettings::B_N_folder>, kDialog),
    Text(S::kBaidu, u"B_N_access_token", &Of<&SS::baidu, &BaiduSettings::B_N_access_token>, kSecret),
    Text(S::kBaidu, u"B_N_refresh_token", &Of<&SS::baidu, &BaiduSettings::B_N_refresh_token>, kSecret),
    Int(S::kBaidu, u"B_N_expires_in", 0, &Of<&SS::baidu, &BaiduSettings::B_N_expires_in>, kPlain),
    Text(S::kBaidu, u"B_N_date_token", &Of<&SS::baidu, &BaiduSettings::B_N_date_token>, kPlain),
    Int(S::kFtp, u"F_flag", 0, &Of<&SS::ftp, &FtpSettings::F_flag>, kDialog),
    Text(S::kFtp, u"F_host", &Of<&SS::ftp, &FtpSettings::F_host>, kDialog),
    Int(S::kFtp, u"F_port", 21, &Of<&SS::ftp, &FtpSettings::F_port>, kDialog),
    Text(S::kFtp, u"F_username", &Of<&SS::ftp, &FtpSettings::F_username>, kDialog),
    Text(S::kFtp, u"F_password", &Of<&SS::ftp, &FtpSettings::F_password>, kDialog | kSecret),
    Text(S::kFtp, u"F_folder", &Of<&SS::ftp, &FtpSettings::F_folder>, kDialog),
    Int(S::kDingtalk, u"D_flag", 0, &Of<&SS::dingtalk, &DingtalkSettings::D_flag>, kDialog),
    Text(S::kDingtalk, u"D_clientid", &Of<&SS::dingtalk, &DingtalkSettings::D_clientid>, kDialog),
    Text(S::kDingtalk, u"D_clientsecret", &Of<&SS::dingtalk, &DingtalkSettings::D_clientsecret>, kDialog | kSecret),
    Text(S::kDingtalk, u"D_access_token", &Of<&SS::dingtalk, &DingtalkSettings::D_access_token>, kSecret),
    Int(S::kDingtalk, u"D_expires_in", 0, &Of<&SS::dingtalk, &DingtalkSettings::D_expires_in>, kPlain),
    Text(S::kDingtalk, u"D_date_token", &Of<&SS::dingtalk, &DingtalkSettings::D_date_token>, kPlain),
    Text(S::kDingtalk, u"D_userid", &Of<&SS::dingtalk, &DingtalkSettings::D_userid>, kDialog),
    Text(S::kDingtalk, u"D_useruid", &Of<&SS::dingtalk, &DingtalkSettings::D_useruid>, kPlain),
    Text(S::kDingtalk, u"D_spacename", &Of<&SS::dingtalk, &DingtalkSettings::D_spacename>, kDialog),
    Text(S::kDingtalk, u"D_spaceid", &Of<&SS::dingtalk, &DingtalkSettings::D_spaceid>, kPlain),
    Text(S::kDingtalk, u"D_spaceuid", &Of<&SS::dingtalk, &DingtalkSettings::D_spaceuid>, kPlain),
    Text(S::kDingtalk, u"D_folder", &Of<&SS::dingtalk, &DingtalkSettings::D_folder>, kDialog),
    Text(S::kDingtalk, u"D_folderid", &Of<&SS::dingtalk, &DingtalkSettings::D_folderid>, kPlain),
    Text(S::kDingtalk, u"D_folderuid", &Of<&SS::dingtalk, &DingtalkSettings::D_folderuid>, kPlain),
    Text(S::kTransfer, u"T_bandwidth_limit", &Top<&SS::T_bandwidth_limit>, kDialog),
    Int(S::kOther, u"MoreSoft", 0, nullptr, kPlain),
    Int(S::kOther, u"Soft_ID", -1, nullptr, kPlain),
};

}  // namespace

std::span<const SettingKey> AllSettingKeys() { return kKeys; }

// Compares names exactly, upper and lower case included, and returns the first match; a repeated
// name would hide the later row. The pointer leads into the static table, so it stays valid and is
// not the caller's to free.
const SettingKey* FindSettingKey(QStringView key) {
    for (const SettingKey& entry : kKeys) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}
