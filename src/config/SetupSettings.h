#pragma once

#include <QString>
#include <optional>

#include "platform/database_defaults.h"

// Values left to the installation: setup.ini beside the executable, read once at start,
// never written by the program. Absent keys keep these built-in defaults.
struct SetupSettings {
    // [Db]
    QString odbcDriver = QString::fromLatin1(platform::DefaultOdbcDriver());
    // How long a login to a business database may take, and one statement on it (a
    // write-back that a business transaction's row lock holds up, a connection whose other
    // end is gone): past it the call fails instead of holding the worker for ever. A value
    // below 1 keeps the default.
    int dbLoginTimeoutSeconds = 15;
    int dbQueryTimeoutSeconds = 60;
    // Whether the login to SQL Server and the session travel encrypted: "yes" or "no"; absent
    // (or another word) leaves it to the driver's default (EncryptsByDefault).
    std::optional<bool> dbEncrypt;
    // Microsoft drivers: accept a server certificate no trusted authority signed (self-signed).
    bool dbTrustServerCertificate = false;
    // FreeTDS: PEM file of the authorities the server's certificate is checked against
    // (without it FreeTDS encrypts but checks no certificate).
    QString dbCaFile;
    // [Http]
    QString userAgent = QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64)");
    QString caBundle;  // PEM file of extra trusted certificates
    // The proxy every HTTPS request goes through ("host:port", "http://host:port",
    // "socks5://host:port"); empty: the system's, where one is set (HttpProxy).
    QString httpProxy;
    // [Baidu]
    QString baiduAppId;
    QString baiduAppKey;
    QString baiduSecretKey;
    QString baiduOAuthHost = QStringLiteral("openapi.baidu.com");
    QString baiduApiHost = QStringLiteral("pan.baidu.com");
    QString baiduUploadHost = QStringLiteral("d.pcs.baidu.com");
    QString baiduDownloadUserAgent = QStringLiteral("pan.baidu.com");
    // [Dingtalk]
    QString dingtalkApiHost = QStringLiteral("api.dingtalk.com");
    QString dingtalkLegacyApiHost = QStringLiteral("oapi.dingtalk.com");
    // [Site]
    QString webAddress;
    QString copyrightLabel;
    QString copyrightLine;
    QString phone;
    QString qq;
    QString qqHost;
    // [Update]
    QString updatePublicKey;        // Linux: Ed25519 key that signs upgrader releases (base64)
    QString updateSignerKeySha256;  // Windows: SHA-256 (hex) of the public key of the certificate that signs them
    // [Ftp]
    int ftpPartPauseMs = 100;
    int ftpTls = 0;  // 1: explicit TLS, the server's certificate checked against the system roots plus caBundle
    // [Service] a backup takes a row's files once their sizes and modification times have
    // not changed for this many seconds (files still being written wait); 0 takes them as
    // they are
    int serviceStableSeconds = 3;
    // [Service] a row whose files are absent from a folder that holds other files (backup:
    // the backup folder; restore: every store's folder) is given up only once it has been
    // seen so for this many minutes of the worker's time; 0 gives it up at first sight
    int missingAfterMinutes = 60;
    // [List] the transfer list keeps the newest entries up to this many (at least 1)
    int listMaxEntries = 5000;
    // [Service] the worker's rhythm: the least time between two picks of a row, also the rest
    // at the end of each cycle over the account sets (at least 100 ms).
    int pickIntervalMs = 2000;
    // [Transfer] files of a backup row one store sends at once, each on a connection of its
    // own (1 to 8)
    int parallelFiles = 4;
    // [Transfer] backup rows in flight at once, each decided and written back on its own (1 to
    // 8; 1 sends one row after the other)
    int parallelRows = 1;
    // [Time]
    QString ntpServer = QStringLiteral("ntp.aliyun.com");
    int askStepSeconds = 300;  // a clock refresh that would move the clock further asks first
};

// Reads setupFolder + "/setup.ini" (the program folder unless the installation keeps it apart);
// a missing file or key keeps the default.
SetupSettings LoadSetupSettings(const QString& setupFolder);
