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
            return s.B_N_flag == 1;
        case StoreKind::Ftp:
            return s.F_flag == 1;
        case StoreKind::Dingtalk:
            return s.D_flag == 1;
    }
    return false;
}

bool Ready(const ServiceSettings& s, StoreKind kind) {
    if (!Enabled(s, kind)) return false;
    switch (kind) {
        case StoreKind::Baidu:
            return !s.B_N_code.isEmpty();
        case StoreKind::Ftp:
            return !s.F_host.isEmpty() && !s.F_username.isEmpty() && !s.F_password.isEmpty() && !s.F_folder.isEmpty() &&
                   s.F_port != 0;
        case StoreKind::Dingtalk:
            return !s.D_clientid.isEmpty() && !s.D_clientsecret.isEmpty() && !s.D_userid.isEmpty() &&
                   !s.D_spacename.isEmpty() && !s.D_folder.isEmpty();
    }
    return false;
}

}  // namespace StoreConfig
