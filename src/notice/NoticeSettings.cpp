/*
 * Loads and saves the notice section of config.ini through two tables that tie key names to fields
 * of NoticeSettings. Loading opens the secrets, raises numbers to their minimum and replaces
 * unknown words; saving gathers the writes and hands them over in one call. The learned customer
 * name lives in the same section but has its own read and write functions.
 */
#include "notice/NoticeSettings.h"

#include <QList>
#include <QRegularExpression>
#include <array>

#include "base/AppError.h"
#include "config/IniFile.h"
#include "config/SecretText.h"
#include "config/SettingsFile.h"
#include "logs/LogWriter.h"

namespace {

using N = NoticeSettings;

// Loading, saving and the JSON conversion all walk this table, so a new text setting needs a field
// and a row here. The last value marks a secret, which is protected in the file and can be
// withheld from JSON.
const std::array kTextKeys{
    NoticeTextKey{u"N_dingtalk_url", &N::dingtalkUrl, true},
    NoticeTextKey{u"N_dingtalk_secret", &N::dingtalkSecret, true},
    NoticeTextKey{u"N_dingtalk_level", &N::dingtalkLevel, false},
    NoticeTextKey{u"N_wecom_url", &N::wecomUrl, true},
    NoticeTextKey{u"N_wecom_level", &N::wecomLevel, false},
    NoticeTextKey{u"N_webhook_url", &N::webhookUrl, true},
    NoticeTextKey{u"N_webhook_level", &N::webhookLevel, false},
    NoticeTextKey{u"N_mail_host", &N::mailHost, false},
    NoticeTextKey{u"N_mail_security", &N::mailSecurity, false},
    NoticeTextKey{u"N_mail_user", &N::mailUser, false},
    NoticeTextKey{u"N_mail_password", &N::mailPassword, true},
    NoticeTextKey{u"N_mail_from", &N::mailFrom, false},
    NoticeTextKey{u"N_mail_to", &N::mailTo, false},
    NoticeTextKey{u"N_mail_level", &N::mailLevel, false},
    NoticeTextKey{u"N_heartbeat_url", &N::heartbeatUrl, true},
    NoticeTextKey{u"N_daily_at", &N::dailyAt, false},
};

// The last value is the smallest number accepted; a lower one is raised to it, not replaced by the
// default.
const std::array kIntegerKeys{
    NoticeIntegerKey{u"N_mail_port", &N::mailPort, 1},
    NoticeIntegerKey{u"N_max_per_minute", &N::maxPerMinute, 1},
    NoticeIntegerKey{u"N_outage_minutes", &N::outageMinutes, 1},
};

// Case and outer blanks do not matter: " SSL " reads as "ssl", while "tls" is not among the words
// and gives the fallback.
QString Known(const QString& value, const QStringList& words, const QString& fallback) {
    const QString word = value.trimmed().toLower();
    return words.contains(word) ? word : fallback;
}

}  // namespace

std::span<const NoticeTextKey> NoticeTextKeys() { return kTextKeys; }
std::span<const NoticeIntegerKey> NoticeIntegerKeys() { return kIntegerKeys; }

QStringList NoticeSettings::MailRecipients() const {
    // Full-width separators and white space split too, and runs count as one: "a; b，c" gives three
    // recipients.
    static const QRegularExpression separators(QStringLiteral("[,;，；\\s]+"));
    return mailTo.split(separators, Qt::SkipEmptyParts);
}

QTime NoticeSettings::DailyTime() const {
    // The hour may have one digit: "7:05" is valid, while "25:00" or an empty text falls back to
    // 08:30.
    const QTime time = QTime::fromString(dailyAt.trimmed(), QStringLiteral("H:mm"));
    return time.isValid() ? time : QTime(8, 30);
}

NoticeSettings LoadNoticeSettings(const QString& programFolder, const LogWriter* log) {
    const IniFile ini(ConfigFilePath(programFolder));
    NoticeSettings settings;
    for (const NoticeTextKey& entry : kTextKeys) {
        const QString key = entry.key.toString();
        // The field still holds its initial value here, which serves as the default for a missing
        // key.
        const QString text = ini.ReadString(kNoticeSection, key, settings.*entry.field);
        const SettingName name{kNoticeSection, key};
        settings.*entry.field = entry.secret ? UnprotectSecret(text, log, name.Label()) : text;
    }
    for (const NoticeIntegerKey& entry : kIntegerKeys) {
        const int value = ini.ReadInteger(kNoticeSection, entry.key.toString(), settings.*entry.field);
        settings.*entry.field = qMax(entry.minimum, value);
    }
    const QStringList levels{kLevelAll, kLevelProblems};
    // Runs after the text loop, because it corrects in place what was read from the file.
    for (QString* level : {&settings.dingtalkLevel, &settings.wecomLevel, &settings.webhookLevel, &settings.mailLevel})
        *level = Known(*level, levels, kLevelAll);
    settings.mailSecurity = Known(settings.mailSecurity, {kMailNone, kMailStartTls, kMailSsl}, kMailSsl);
    return settings;
}

void SaveNoticeSettings(const QString& programFolder, const NoticeSettings& settings) {
    const IniFile ini(ConfigFilePath(programFolder));
    QList<IniWrite> writes;
    for (const NoticeTextKey& entry : kTextKeys) {
        // An empty secret is ambiguous: it may have been cleared, or have loaded as empty because
        // it could not be opened. The stored text is read again to tell the two apart; a readable
        // one is overwritten with the empty value.
        const QString& text = settings.*entry.field;
        const QString key = entry.key.toString();
        // A secret that does not open here stays as stored until a new one is typed.
        if (entry.secret && text.isEmpty() && IsUnreadableSecret(ini.ReadString(kNoticeSection, key, {}))) continue;
        writes.append({kNoticeSection, key, entry.secret ? ProtectSecret(text) : text});
    }
    for (const NoticeIntegerKey& entry : kIntegerKeys)
        writes.append({kNoticeSection, entry.key.toString(), QString::number(settings.*entry.field)});
    // Reached only after all the secrets are protected, so an exception from ProtectSecret leaves
    // before anything is written.
    ini.WriteStrings(writes);
}

namespace {
// Kept out of kTextKeys, so saving the settings or sending them as JSON does not include it.
const QString kCustomerKey = QStringLiteral("N_customer");
}  // namespace

QString ReadNoticeCustomer(const QString& programFolder) {
    return IniFile(ConfigFilePath(programFolder)).ReadString(kNoticeSection, kCustomerKey, QString());
}

void RememberNoticeCustomer(const QString& programFolder, const QString& customer, const LogWriter& log) {
    // An empty name does not erase the remembered one, and an unchanged name causes no write.
    if (customer.isEmpty() || ReadNoticeCustomer(programFolder) == customer) return;
    try {
        IniFile(ConfigFilePath(programFolder)).WriteString(kNoticeSection, kCustomerKey, customer);
    } catch (const std::exception& e) {
        log.WriteErrorLog(0, 0, -1, QStringLiteral("Ntc_10000"), ErrorText(e));
    }
}
