/*
 * Answers questions about a store from the settings alone, without contacting it. Ready builds on
 * Enabled, so a store that is switched off is not ready however completely it is filled in.
 */
#include "service/StoreConfig.h"

namespace StoreConfig {

QString Name(StoreKind kind) {
    switch (kind) {
        case StoreKind::Baidu:
            return QStringLiteral("百度网盘");
        case StoreKind::Ftp:
            return QStringLiteral("ftp服务器");
        case StoreKind::Dingtalk:
            return QStringLiteral("钉盘");
    }
    return {};
}

bool Enabled(const ServiceSettings& s, StoreKind kind) {
    switch (kind) {
        case StoreKind::Baidu:
            // Only exactly 1 switches a store on; 0, 2 or -1 leave it off.
            return s.baidu.B_N_flag == 1;
        case StoreKind::Ftp:
            return s.ftp.F_flag == 1;
        case StoreKind::Dingtalk:
            return s.dingtalk.D_flag == 1;
    }
    return false;
}

bool Ready(const ServiceSettings& s, StoreKind kind) {
    if (!Enabled(s, kind)) return false;
    switch (kind) {
        case StoreKind::Baidu:
            return !s.baidu.B_N_code.isEmpty();
        case StoreKind::Ftp:
            // Checks that the fields are filled in, not that the server accepts them; port 0
            // counts as not set.
            return !s.ftp.F_host.isEmpty() && !s.ftp.F_username.isEmpty() && !s.ftp.F_password.isEmpty() &&
                   !s.ftp.F_folder.isEmpty() && s.ftp.F_port != 0;
        case StoreKind::Dingtalk:
            return !s.dingtalk.D_clientid.isEmpty() && !s.dingtalk.D_clientsecret.isEmpty() &&
                   !s.dingtalk.D_userid.isEmpty() && !s.dingtalk.D_spacename.isEmpty() &&
                   !s.dingtalk.D_folder.isEmpty();
    }
    return false;
}

}  // namespace StoreConfig
