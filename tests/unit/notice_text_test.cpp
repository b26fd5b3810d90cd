// What the notices write and read without a peer: the Notice_Cfg keys (a secret written in the
// clear is read, and protected at the next save), the robot's signature, the cut of a long
// markdown message, the encoded words of mail headers, what the daily summary finds to need
// attention, the summary's time of day.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "config/IniFile.h"
#include "config/SecretText.h"
#include "config/SettingsFile.h"
#include "logs/LogWriter.h"
#include "notice/DailySummaryText.h"
#include "notice/DingtalkRobot.h"
#include "notice/MailText.h"
#include "notice/NoticeMessage.h"
#include "notice/NoticeSettings.h"
#include "support/QtPrinters.h"

namespace {

// Writes the keys by hand, loads them, saves them and loads them again. Clear secrets must be
// readable at once, protected in the file after the save, and the same text after the second load.
TEST(NoticeSettingsTest, SecretsWrittenInTheClearAreReadAndProtectedAtTheNextSave) {
    QTemporaryDir dir;
    const IniFile ini(ConfigFilePath(dir.path()));
    const QString url = QStringLiteral("https://oapi.dingtalk.com/robot/send?access_token=abc");
    ini.WriteString(kNoticeSection, QStringLiteral("N_dingtalk_url"), url);
    ini.WriteString(kNoticeSection, QStringLiteral("N_dingtalk_secret"), QStringLiteral("SECplain"));
    ini.WriteString(kNoticeSection, QStringLiteral("N_mail_password"), QStringLiteral("口令"));
    ini.WriteString(kNoticeSection, QStringLiteral("N_mail_security"), QStringLiteral("STARTTLS"));
    ini.WriteString(kNoticeSection, QStringLiteral("N_wecom_level"), QStringLiteral("problems"));
    ini.WriteString(kNoticeSection, QStringLiteral("N_webhook_level"), QStringLiteral("sometimes"));
    ini.WriteString(kNoticeSection, QStringLiteral("N_max_per_minute"), QStringLiteral("0"));
    const LogWriter log(dir.path());
    NoticeSettings read = LoadNoticeSettings(dir.path(), &log);
    EXPECT_EQ(read.dingtalkUrl, url);
    EXPECT_EQ(read.dingtalkSecret, QStringLiteral("SECplain"));
    EXPECT_EQ(read.mailPassword, QStringLiteral("口令"));
    EXPECT_EQ(read.mailSecurity, kMailStartTls);
    // Values that make no sense are replaced, not refused: the unknown level "sometimes" becomes
    // kLevelAll and a rate of 0 is raised to 1. The two keys that were not written, outage minutes
    // and mail port, show their defaults.
    EXPECT_EQ(read.wecomLevel, kLevelProblems);
    EXPECT_EQ(read.webhookLevel, kLevelAll);
    EXPECT_EQ(read.maxPerMinute, 1);
    EXPECT_EQ(read.outageMinutes, 30);
    EXPECT_EQ(read.mailPort, 465);

    // Recipients may be parted by a semicolon or by the full-width comma of a Chinese keyboard,
    // and blanks around them are dropped.
    read.mailTo = QStringLiteral("a@example.cn; b@example.cn，c@example.cn");
    SaveNoticeSettings(dir.path(), read);
    for (const char* key : {"N_dingtalk_url", "N_dingtalk_secret", "N_mail_password"})
        EXPECT_TRUE(IsProtectedSecret(ini.ReadString(kNoticeSection, QString::fromLatin1(key), {}))) << key;
    // The raw file is searched as well, because a protected value under the right key would not
    // rule out a clear copy elsewhere. "access_token" stands for the robot's address, which is a
    // secret as a whole.
    QFile file(ini.Path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(file.readAll().constData() + 2));
    EXPECT_FALSE(text.contains(QStringLiteral("SECplain")));
    EXPECT_FALSE(text.contains(QStringLiteral("access_token")));
    const NoticeSettings again = LoadNoticeSettings(dir.path(), &log);
    EXPECT_EQ(again.dingtalkSecret, QStringLiteral("SECplain"));
    EXPECT_EQ(again.dingtalkUrl, url);
    EXPECT_EQ(again.MailRecipients(), (QStringList{QStringLiteral("a@example.cn"), QStringLiteral("b@example.cn"),
                                                   QStringLiteral("c@example.cn")}));
}

// The value a robot with 加签 computes (Python's hmac over the same bytes).
TEST(NoticeSignTest, SignIsUrlEncodedBase64OfTheHmac) {
    // The digest has 32 bytes, so its Base64 form is 43 characters and one "=", which appears here
    // as %3D. The encoding matters because the sign travels in a query string, where a bare "+"
    // would be read as a blank.
    EXPECT_EQ(DingtalkRobot::Sign(1700000000000, QStringLiteral("SEC1234567890abcdef")),
              QStringLiteral("RqBq3E1RTBDv3n2QBCh4adZ2WHk9mVklyUoDBLxarjI%3D"));
}

// Carries at most 20 rows in items but the true number in itemTotal: Rows(25) has 20 items and a
// total of 25.
NoticeMessage Rows(int count) {
    NoticeMessage m;
    m.headline = QStringLiteral("有%1条图文已放弃重试").arg(count);
    m.identity = {QStringLiteral("澄枫映册助手1.5"), QStringLiteral("srv"), QStringLiteral("客户")};
    for (int i = 1; i <= qMin(count, 20); ++i) m.items << QStringLiteral("文件%1.jpg：本地图文不存在").arg(i);
    m.itemTotal = count;
    return m;
}

// A limit of -1 means no limit in bytes. The list can be short for two reasons, and both must add
// the cut line: 25 rows have only 20 items to show, and 20 rows do not fit into 400 bytes. The
// line gives the full count, not the number shown.
TEST(NoticeMarkdownTest, ListIsCutToTheLimitAndSaysHowManyThereWere) {
    struct Case {
        int rows;
        int maxBytes;
        bool cut;
    };
    for (const Case& c : {Case{3, -1, false}, Case{25, -1, true}, Case{20, 400, true}, Case{3, 4096, false}}) {
        const QString text = NoticeText::Markdown(Rows(c.rows), c.maxBytes);
        if (c.maxBytes > 0) {
            EXPECT_LE(text.toUtf8().size(), c.maxBytes) << c.rows;
        }
        EXPECT_EQ(text.contains(NoticeText::CutLine(c.rows)), c.cut) << c.rows << " " << text.toStdString();
        // Even under the tightest limit here the first row stays, so the message names at least
        // one file.
        EXPECT_TRUE(text.contains(QStringLiteral("文件1.jpg"))) << c.rows;
    }
}

// Plain ASCII passes unchanged. Other text is split into words that each decode alone, and joined
// together they must give the subject back.
TEST(MailTextTest, HeadersBeyondAsciiBecomeEncodedWordsOfWholeCharacters) {
    EXPECT_EQ(MailText::EncodedWords(QStringLiteral("Backup report")), QByteArray("Backup report"));
    const QString subject =
        QStringLiteral("澄枫映册助手1.5：钉盘已连续45分钟无法上传：网络异常😀，请尽快处理这个很长的问题");
    const QByteArray words = MailText::EncodedWords(subject);
    QString decoded;
    for (const QByteArray& word : words.split('\n')) {
        const QByteArray trimmed = word.trimmed();
        // RFC 2047 allows 75 characters for one encoded word. The frame takes 12 of them, which
        // leaves 63, or 60 in whole Base64 groups: 45 bytes, enough for 15 Chinese characters of
        // three bytes.
        EXPECT_LE(trimmed.size(), 75);
        ASSERT_TRUE(trimmed.startsWith("=?UTF-8?B?") && trimmed.endsWith("?=")) << trimmed.toStdString();
        // The opening "=?UTF-8?B?" has 10 characters and the closing "?=" has 2, hence the 12
        // taken off the length.
        const QByteArray bytes = QByteArray::fromBase64(trimmed.mid(10, trimmed.size() - 12));
        // Bytes that end inside a character decode to a replacement character and do not encode
        // back to themselves, so this comparison finds a bad split.
        EXPECT_TRUE(QString::fromUtf8(bytes).toUtf8() == bytes) << "a word cuts a character";
        decoded += QString::fromUtf8(bytes);
    }
    EXPECT_EQ(decoded, subject);
}

// What makes the daily summary say it is not all well, one line each; a backlog only once its
// oldest row has waited a whole day, a verification only when it found a copy missing or
// different.
TEST(DailySummaryTextTest, ConcernsNameWhatNeedsAttention) {
    const QDateTime now(QDate(2026, 6, 15), QTime(8, 30));
    const auto set = [](const QString& name) {
        SummaryAccountSet s;
        s.id = 1;
        s.name = name;
        return s;
    };
    struct Case {
        const char* what;
        // Each case changes a fresh SummaryFigures, so nothing carries over from the case before.
        std::function<void(SummaryFigures&)> make;
        QStringList concerns;
    };
    const std::vector<Case> cases{
        {"nothing pending, nothing given up",
         [&](SummaryFigures& f) { f.accountSets << set(QStringLiteral("甲")); },
         {}},
        {"rows given up",
         [&](SummaryFigures& f) {
             f.accountSets << set(QStringLiteral("甲"));
             f.accountSets[0].givenUp = 3;
         },
         {QStringLiteral("账套“甲”有3条已放弃")}},
        {"oldest pending row seen 23 hours ago",
         [&](SummaryFigures& f) {
             f.accountSets << set(QStringLiteral("甲"));
             f.accountSets[0].pending = 5;
             f.accountSets[0].oldestPendingId = 9;
             f.accountSets[0].oldestSince = now.addSecs(-23 * 3600);
         },
         {}},
        {"oldest pending row seen a day ago",
         [&](SummaryFigures& f) {
             f.accountSets << set(QStringLiteral("甲"));
             f.accountSets[0].pending = 5;
             f.accountSets[0].oldestPendingId = 9;
             // Exactly one day already counts as a backlog, while the 23 hours of the case above
             // do not.
             f.accountSets[0].oldestSince = now.addDays(-1);
         },
         {QStringLiteral("账套“甲”的积压超过一天")}},
        {"an account set that could not be read",
         [&](SummaryFigures& f) {
             f.accountSets << set(QStringLiteral("乙"));
             f.accountSets[0].failure = QStringLiteral("connection refused");
             f.accountSets[0].givenUp = 2;  // nothing of it counts
         },
         {QStringLiteral("账套“乙”无法读取")}},
        {"the list of account sets could not be read",
         [&](SummaryFigures& f) { f.accountSetsFailure = QStringLiteral("login failed"); },
         {QStringLiteral("账套列表无法读取")}},
        {"a verification that found nothing, one that was stopped",
         [&](SummaryFigures& f) {
             f.verification = VerificationNote{now.addDays(-1), false, false, {}, {}};
         },
         {}},
        {"a verification with problems",
         [&](SummaryFigures& f) {
             f.verification = VerificationNote{now.addDays(-1), true, true, {}, {}};
         },
         {QStringLiteral("最近一次备份校验发现问题")}},
    };
    for (const Case& c : cases) {
        SummaryFigures figures;
        c.make(figures);
        EXPECT_EQ(DailySummaryText::Concerns(figures, now), c.concerns) << c.what;
        NoticeMessage message;
        DailySummaryText::Fill(message, figures, now.date().addDays(-1), now, false);
        // The message's problem mark has to agree with the list of concerns: it is set when there
        // is at least one, and clear otherwise.
        EXPECT_EQ(message.problem, !c.concerns.isEmpty()) << c.what;
    }
}

// The setting keeps the text as typed, and DailyTime() turns it into a time when asked. A
// one-digit hour and blanks around the text are accepted; "24:00", words and an empty text fall
// back to 08:30, so there is a usable time in each case.
TEST(NoticeSettingsTest, TheDailySummarysTimeReadsAsHoursAndMinutesElse0830) {
    const std::vector<std::pair<QString, QTime>> cases{
        {QStringLiteral("08:30"), QTime(8, 30)},    {QStringLiteral("7:05"), QTime(7, 5)},
        {QStringLiteral(" 23:59 "), QTime(23, 59)}, {QStringLiteral("24:00"), QTime(8, 30)},
        {QStringLiteral("morning"), QTime(8, 30)},  {QString(), QTime(8, 30)}};
    for (const auto& [text, time] : cases) {
        NoticeSettings settings;
        settings.dailyAt = text;
        EXPECT_EQ(settings.DailyTime(), time) << text.toStdString();
    }
}

}  // namespace
