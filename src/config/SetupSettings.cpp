#include "config/SetupSettings.h"

#include <algorithm>

#include "config/IniFile.h"

namespace {

// The reference is both fallback and target: it must hold the default when the call is made, and
// an absent key writes that same value back.
void ReadText(const IniFile& ini, QStringView section, QStringView key, QString& value) {
    value = ini.ReadString(section.toString(), key.toString(), value);
}

void ReadHostSections(const IniFile& ini, SetupSettings& s) {
    ReadText(ini, u"Baidu", u"AppId", s.baiduAppId);
    ReadText(ini, u"Baidu", u"AppKey", s.baiduAppKey);
    ReadText(ini, u"Baidu", u"SecretKey", s.baiduSecretKey);
    ReadText(ini, u"Baidu", u"OAuthHost", s.baiduOAuthHost);
    ReadText(ini, u"Baidu", u"ApiHost", s.baiduApiHost);
    ReadText(ini, u"Baidu", u"UploadHost", s.baiduUploadHost);
    ReadText(ini, u"Baidu", u"DownloadUserAgent", s.baiduDownloadUserAgent);
    ReadText(ini, u"Dingtalk", u"ApiHost", s.dingtalkApiHost);
    ReadText(ini, u"Dingtalk", u"LegacyApiHost", s.dingtalkLegacyApiHost);
}

void ReadSiteSection(const IniFile& ini, SetupSettings& s) {
    ReadText(ini, u"Site", u"WebAddress", s.webAddress);
    ReadText(ini, u"Site", u"CopyrightLabel", s.copyrightLabel);
    ReadText(ini, u"Site", u"CopyrightLine", s.copyrightLine);
    ReadText(ini, u"Site", u"Phone", s.phone);
    ReadText(ini, u"Site", u"QQ", s.qq);
    ReadText(ini, u"Site", u"QQHost", s.qqHost);
}

// A number of seconds: 0 would mean "no limit" to the driver, so it keeps the default.
int Positive(const IniFile& ini, QStringView section, QStringView key, int value) {
    const int read = ini.ReadInteger(section.toString(), key.toString(), value);
    // With the login time-out's default of 15, a file value of 0 or -5 gives 15, and 1 gives 1.
    return read >= 1 ? read : value;
}

// "yes" or "no" in any case (also true/false, 1/0); anything else is no answer.
std::optional<bool> YesOrNo(const IniFile& ini, QStringView section, QStringView key) {
    const QString text = ini.ReadString(section.toString(), key.toString(), QString()).trimmed().toLower();
    if (text == u"yes" || text == u"true" || text == u"1") return true;
    if (text == u"no" || text == u"false" || text == u"0") return false;
    return std::nullopt;
}

void ReadDbSection(const IniFile& ini, SetupSettings& s) {
    ReadText(ini, u"Db", u"OdbcDriver", s.odbcDriver);
    s.dbLoginTimeoutSeconds = Positive(ini, u"Db", u"LoginTimeoutSeconds", s.dbLoginTimeoutSeconds);
    s.dbQueryTimeoutSeconds = Positive(ini, u"Db", u"QueryTimeoutSeconds", s.dbQueryTimeoutSeconds);
    s.dbEncrypt = YesOrNo(ini, u"Db", u"Encrypt");
    s.dbTrustServerCertificate = YesOrNo(ini, u"Db", u"TrustServerCertificate").value_or(false);
    ReadText(ini, u"Db", u"CaFile", s.dbCaFile);
}

// Below 100 ms the picks would only add load on the databases: the worker's own pauses set
// the pace there.
int PickInterval(const IniFile& ini, int value) {
    constexpr int kLeastPickIntervalMs = 100;
    const int read = ini.ReadInteger(QStringLiteral("Service"), QStringLiteral("PickIntervalMs"), value);
    // A value that is too small is raised to the floor, not replaced by the default: 50 gives 100,
    // not 2000.
    return read < kLeastPickIntervalMs ? kLeastPickIntervalMs : read;
}

}  // namespace

SetupSettings LoadSetupSettings(const QString& setupFolder) {
    const IniFile ini(setupFolder + QStringLiteral("/setup.ini"));
    SetupSettings s;
    ReadDbSection(ini, s);
    ReadText(ini, u"Http", u"UserAgent", s.userAgent);
    ReadText(ini, u"Http", u"CaBundle", s.caBundle);
    ReadText(ini, u"Http", u"Proxy", s.httpProxy);
    ReadHostSections(ini, s);
    ReadSiteSection(ini, s);
    ReadText(ini, u"Update", u"PublicKey", s.updatePublicKey);
    ReadText(ini, u"Update", u"SignerKeySha256", s.updateSignerKeySha256);
    s.ftpPartPauseMs = ini.ReadInteger(QStringLiteral("Ftp"), QStringLiteral("PartPauseMs"), s.ftpPartPauseMs);
    s.ftpTls = ini.ReadInteger(QStringLiteral("Ftp"), QStringLiteral("Tls"), s.ftpTls);
    const int stable =
        ini.ReadInteger(QStringLiteral("Service"), QStringLiteral("StableSeconds"), s.serviceStableSeconds);
    if (stable >= 0) s.serviceStableSeconds = stable;
    const int missing =
        ini.ReadInteger(QStringLiteral("Service"), QStringLiteral("MissingAfterMinutes"), s.missingAfterMinutes);
    if (missing >= 0) s.missingAfterMinutes = missing;
    s.listMaxEntries = ini.ReadInteger(QStringLiteral("List"), QStringLiteral("MaxEntries"), s.listMaxEntries);
    s.pickIntervalMs = PickInterval(ini, s.pickIntervalMs);
    s.parallelFiles =
        std::clamp(ini.ReadInteger(QStringLiteral("Transfer"), QStringLiteral("ParallelFiles"), s.parallelFiles), 1, 8);
    s.parallelRows =
        std::clamp(ini.ReadInteger(QStringLiteral("Transfer"), QStringLiteral("ParallelRows"), s.parallelRows), 1, 8);
    ReadText(ini, u"Time", u"NtpServer", s.ntpServer);
    s.askStepSeconds = ini.ReadInteger(QStringLiteral("Time"), QStringLiteral("AskStepSeconds"), s.askStepSeconds);
    return s;
}
