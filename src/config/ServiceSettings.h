#pragma once

#include <QString>

// The in-memory copy of the transfer keys of config.ini. The service and the store
// drivers read their settings only from here, never from the file. Each store's keys form
// a struct of their own, named as in the file's section.

// Baidu_NetDisk_Cfg
struct BaiduSettings {
    int B_N_flag = 0;
    QString B_N_username;
    QString B_N_password;
    QString B_N_code;
    QString B_N_folder;
    QString B_N_access_token;
    QString B_N_refresh_token;
    int B_N_expires_in = 0;
    QString B_N_date_token;
};

// Ftp_Cfg
struct FtpSettings {
    int F_flag = 0;
    QString F_host;
    int F_port = 21;
    QString F_username;
    QString F_password;
    QString F_folder;
};

// Dingtalk_Cfg
struct DingtalkSettings {
    int D_flag = 0;
    QString D_clientid;
    QString D_clientsecret;
    QString D_access_token;
    int D_expires_in = 0;
    QString D_date_token;
    QString D_userid;
    QString D_useruid;
    QString D_spacename;
    QString D_spaceid;
    QString D_spaceuid;
    QString D_folder;
    QString D_folderid;
    QString D_folderuid;
};

struct ServiceSettings {
    // Mode_Cfg
    int M_flag0 = 1;  // 1 = backup, anything else restore
    int M_flag1 = 0;  // 1 = restore (start check and missing-file outcome only)
    // Path_Cfg
    QString Bak_path;
    QString Restore_path;

    BaiduSettings baidu;
    FtpSettings ftp;
    DingtalkSettings dingtalk;
    // Transfer_Cfg: the bandwidth timetable (BandwidthTimetable); empty: no limit.
    QString T_bandwidth_limit;

    bool IsBackup() const { return M_flag0 == 1; }
};
