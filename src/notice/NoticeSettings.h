#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTime>
#include <span>

class LogWriter;

// The notice channels of config.ini, section Notice_Cfg (keys N_...). Addresses that carry a
// robot's token or key, the robot's signing secret and the mail password are kept in the
// protected form like the stores' secrets: a value written in the clear is read as it is and
// protected at the next save.
inline const QString kNoticeSection = QStringLiteral("Notice_Cfg");

// Which events a channel gets: every one, or only those about a problem (and its end).
inline const QString kLevelAll = QStringLiteral("all");
inline const QString kLevelProblems = QStringLiteral("problems");

// How the mail server is reached: no TLS, STARTTLS on the plain port, or TLS from the start.
inline const QString kMailNone = QStringLiteral("none");
inline const QString kMailStartTls = QStringLiteral("starttls");
inline const QString kMailSsl = QStringLiteral("ssl");

struct NoticeSettings {
    QString dingtalkUrl;     // N_dingtalk_url: .../robot/send?access_token=...
    QString dingtalkSecret;  // N_dingtalk_secret: the robot's 加签 secret, empty without
    QString dingtalkLevel = kLevelAll;
    QString wecomUrl;  // N_wecom_url: .../webhook/send?key=...
    QString wecomLevel = kLevelAll;
    QString webhookUrl;  // N_webhook_url
    QString webhookLevel = kLevelAll;
    QString mailHost;
    int mailPort = 465;
    QString mailSecurity = kMailSsl;
    QString mailUser;
    QString mailPassword;
    QString mailFrom;
    QString mailTo;  // one or more addresses, separated by "," or ";"
    QString mailLevel = kLevelAll;
    QString heartbeatUrl;                       // N_heartbeat_url: fetched every 5 minutes while the worker is alive
    int maxPerMinute = 10;                      // N_max_per_minute, per channel (the robots block at 20)
    int outageMinutes = 30;                     // N_outage_minutes: a store failing that long is told
    QString dailyAt = QStringLiteral("08:30");  // N_daily_at: the daily summary, local time

    bool DingtalkConfigured() const { return !dingtalkUrl.trimmed().isEmpty(); }
    bool WecomConfigured() const { return !wecomUrl.trimmed().isEmpty(); }
    bool WebhookConfigured() const { return !webhookUrl.trimmed().isEmpty(); }
    bool MailConfigured() const { return !mailHost.trimmed().isEmpty() && !MailRecipients().isEmpty(); }
    bool AnyConfigured() const {
        return DingtalkConfigured() || WecomConfigured() || WebhookConfigured() || MailConfigured();
    }
    QStringList MailRecipients() const;
    // dailyAt as a time of day; a text that is none ("H:mm") reads as 08:30.
    QTime DailyTime() const;
};

// The section's keys with the fields they fill; a secret text is kept in the protected form.
struct NoticeTextKey {
    QStringView key;
    QString NoticeSettings::*field;
    bool secret;
};
struct NoticeIntegerKey {
    QStringView key;
    int NoticeSettings::*field;
    int minimum;
};
std::span<const NoticeTextKey> NoticeTextKeys();
std::span<const NoticeIntegerKey> NoticeIntegerKeys();

// Reads the section; a missing key keeps its default, a level or security that is none of
// the known words reads as the default, a limit below 1 as 1. A protected value that does not
// open reads as empty and leaves an error record when a log is given.
NoticeSettings LoadNoticeSettings(const QString& programFolder, const LogWriter* log);

// Writes every key of the section in one replacement of config.ini, the secrets protected.
// Throws AppError (nothing written) when a secret cannot be protected or the file not written.
void SaveNoticeSettings(const QString& programFolder, const NoticeSettings& settings);

// The customer the program last logged in for (N_customer, learned, never set in the dialog):
// a test from the command line, which logs in to no database, names it too.
QString ReadNoticeCustomer(const QString& programFolder);
// Writes it when it changed; a failure is an error record, never an error of the caller.
void RememberNoticeCustomer(const QString& programFolder, const QString& customer, const LogWriter& log);
