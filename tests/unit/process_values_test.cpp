/*
 * Checks the values a fresh ProcessValues starts with, the names built from its run stamp, and the
 * date texts. InitGlobalNames() has to run before the definition names and waiting texts are read;
 * the names join the run stamp, a fixed middle part and the version.
 */
#include "base/DateText.h"
#include "base/ProcessValues.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>

TEST(ProcessValues, InitialValuesAndTitles) {
    ProcessValues values;
    EXPECT_EQ(values.VersionText(), QStringLiteral("1.5"));
    EXPECT_EQ(values.ApplicationTitle(), QStringLiteral("澄枫映册助手1.5"));
    EXPECT_EQ(values.VersionLabel(), QStringLiteral("V1.5(Build2026061501)通用版[A1-S1]"));
    EXPECT_EQ(values.db.server, QStringLiteral("."));
    EXPECT_EQ(values.db.user, QStringLiteral("sa"));
    EXPECT_TRUE(values.db.database.isEmpty());
    EXPECT_FALSE(values.databaseReady);
    EXPECT_TRUE(values.startupDialog);
}

TEST(ProcessValues, RunStampShapeAndDefinitionNames) {
    const QString stamp = MakeRunStamp();
    // 8 digits, 9 digits and 19 hexadecimal characters with two underscores between them: 8 + 1 +
    // 9 + 1 + 19 = 38.
    EXPECT_EQ(stamp.size(), 38);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8}_\\d{9}_[0-9A-F]{19}$")).match(stamp).hasMatch())
        << stamp.toStdString();
    // Only the last 19 characters are compared, so two stamps must differ there even if their
    // digit groups do.
    EXPECT_NE(MakeRunStamp().right(19), stamp.right(19));

    ProcessValues values;
    values.InitGlobalNames(QStringLiteral("label"), QStringLiteral("line"), QStringLiteral("https://example.test"));
    EXPECT_EQ(values.profileDefName, values.runStamp + QStringLiteral("_Pool_Srv_DBCfg_1.5"));
    EXPECT_EQ(values.systemDefName, values.runStamp + QStringLiteral("_Pool_Srv_SysDB_1.5"));
    // Ends with an underscore, unlike the two names above, because it is a prefix.
    EXPECT_EQ(values.connectionDefPrefix, values.runStamp + QStringLiteral("_Pool_Srv_ActDB_1.5_"));
    EXPECT_EQ(values.connectingWaitText, QStringLiteral("正在连接数据库，请稍候......"));
    EXPECT_EQ(values.loadingWaitText, QStringLiteral("正在加载数据，请稍候......"));
}

TEST(DateText, FixedFormatsWhateverTheLocale) {
    // This locale writes numbers with Arabic digits, so a format that followed the default locale
    // would show up at once.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QDateTime t(QDate(2026, 6, 14), QTime(9, 30, 15));
    EXPECT_EQ(DateText::DateTime(t), QStringLiteral("2026-06-14 09:30:15"));
    EXPECT_EQ(DateText::DefaultDateTime(t), QStringLiteral("2026-06-14 09:30:15"));
    // At exactly midnight the time is left out; 09:30:15 above keeps it.
    EXPECT_EQ(DateText::DefaultDateTime(QDateTime(QDate(2026, 6, 14), QTime(0, 0))), QStringLiteral("2026-06-14"));
    // The default locale belongs to the whole process and would otherwise carry over into later
    // tests.
    QLocale::setDefault(QLocale::c());
}
