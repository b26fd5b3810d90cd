/*
 * Pins the list texts and the counting rule that follow from which stores are enabled and what
 * each store reported. Flags builds the switches, and the arrays beside them hold one text per
 * store in the fixed order Baidu, FTP, DingTalk. Each row of the failure table passes through
 * AllSucceeded, Failure and IsCountedFailure, so the same inputs fix both the shown message and
 * whether the attempt counts.
 */
#include <gtest/gtest.h>

#include "service/DispatchMessages.h"
#include "support/QtPrinters.h"

namespace {

ServiceSettings Flags(int baidu, int ftp, int dingtalk) {
    ServiceSettings s;
    s.B_N_flag = baidu;
    s.F_flag = ftp;
    s.D_flag = dingtalk;
    return s;
}

// Two differently worded transport errors. The table expects both to be recognised by their text
// alone, since the results carry no separate error kind.
const QString kNetwork = QStringLiteral("序号1：Error sending data: (7) Failed to connect");
const QString kSocket = QStringLiteral("序号1：Socket Error # 104\r\nConnection reset by peer");

TEST(DispatchMessages, SuccessNamesEveryEnabledStoreWithItsElapsedText) {
    // The DingTalk slot is empty on purpose: a store without an elapsed text is named without the
    // slash, as [钉盘].
    const std::array<QString, 3> elapsed{QStringLiteral("耗时：3秒"), QStringLiteral("耗时：850毫秒"), QString()};
    EXPECT_EQ(DispatchMessages::Success(Flags(1, 1, 0), elapsed),
              QStringLiteral("[百度网盘/耗时：3秒][ftp服务器/耗时：850毫秒]"));
    EXPECT_EQ(DispatchMessages::Success(Flags(1, 1, 1), elapsed),
              QStringLiteral("[百度网盘/耗时：3秒][ftp服务器/耗时：850毫秒][钉盘]"));
    // Baidu's slot still holds a time here, but its switch is 0, so the switches decide who is
    // named.
    EXPECT_EQ(DispatchMessages::Success(Flags(0, 1, 0), elapsed), QStringLiteral("[ftp服务器/耗时：850毫秒]"));
}

TEST(DispatchMessages, MissingEverywhereNamesTheFirstEnabledStore) {
    // With all three stores enabled only Baidu is named; FTP moves up when Baidu is off, and
    // DingTalk comes last.
    EXPECT_EQ(DispatchMessages::MissingEverywhere(Flags(1, 1, 1)), QStringLiteral("[百度网盘/图文不存在]"));
    EXPECT_EQ(DispatchMessages::MissingEverywhere(Flags(0, 1, 1)), QStringLiteral("[ftp服务器/图文不存在]"));
    EXPECT_EQ(DispatchMessages::MissingEverywhere(Flags(0, 0, 1)), QStringLiteral("[钉盘/图文不存在]"));
}

// One failed attempt. An empty entry in results means that store reported no error; abort goes
// only to IsCountedFailure, so the message cannot depend on it.
struct FailureCase {
    const char* name;
    ServiceSettings settings;
    StoreResults results;
    bool abort;
    QString message;
    bool counted;
};

TEST(DispatchMessages, FailureTable) {
    const QString refused = QStringLiteral("序号1：550 Permission denied.");
    // Only stores with an error text are named, not all enabled ones. The parentheses carry
    // Baidu's text alone: an FTP refusal gives "()", while Baidu and DingTalk failing together
    // give Baidu's "序号2：文件不存在！". The network message has no parentheses.
    const FailureCase cases[] = {
        {"ftp connection lost",
         Flags(0, 1, 0),
         {QString(), kSocket, QString()},
         false,
         QStringLiteral("网络异常(60秒后自动重试)[ftp服务器]"),
         false},
        {"ftp refused",
         Flags(0, 1, 0),
         {QString(), refused, QString()},
         false,
         QStringLiteral("其它异常(60秒后自动重试)[ftp服务器]()"),
         true},
        {"baidu transport",
         Flags(1, 1, 0),
         {kNetwork, QString(), QString()},
         false,
         QStringLiteral("网络异常(60秒后自动重试)[百度网盘]"),
         false},
        {"baidu code",
         Flags(1, 0, 0),
         {QStringLiteral("授权码已过期"), QString(), QString()},
         false,
         QStringLiteral("其它异常(60秒后自动重试)[百度网盘](授权码已过期)"),
         false},
        {"baidu token",
         Flags(1, 0, 0),
         {QStringLiteral("获取Token失败"), QString(), QString()},
         false,
         QStringLiteral("其它异常(60秒后自动重试)[百度网盘](获取Token失败)"),
         false},
        {"stop",
         Flags(0, 1, 0),
         {QString(), QStringLiteral("自定义异常处理"), QString()},
         true,
         QStringLiteral("其它异常(60秒后自动重试)[ftp服务器]()"),
         false},
        {"dingtalk transport is counted",
         Flags(0, 0, 1),
         {QString(), QString(), kNetwork},
         false,
         QStringLiteral("其它异常(60秒后自动重试)[钉盘]()"),
         true},
        {"ftp fails, others fine",
         Flags(1, 1, 1),
         {QString(), refused, QString()},
         false,
         QStringLiteral("其它异常(60秒后自动重试)[ftp服务器]()"),
         true},
        {"baidu and dingtalk fail",
         Flags(1, 1, 1),
         {QStringLiteral("序号2：文件不存在！"), QString(), refused},
         false,
         QStringLiteral("其它异常(60秒后自动重试)[百度网盘][钉盘](序号2：文件不存在！)"),
         true},
        {"network wins over other texts",
         Flags(1, 1, 0),
         {QStringLiteral("序号1：失败"), kSocket, QString()},
         false,
         QStringLiteral("网络异常(60秒后自动重试)[百度网盘][ftp服务器]"),
         false},
    };
    for (const FailureCase& c : cases) {
        EXPECT_FALSE(DispatchMessages::AllSucceeded(c.results)) << c.name;
        EXPECT_EQ(DispatchMessages::Failure(c.settings, c.results), c.message) << c.name;
        EXPECT_EQ(DispatchMessages::IsCountedFailure(c.results, c.abort), c.counted) << c.name;
    }
    // Empty braces leave every store's text empty, which reads as success.
    EXPECT_TRUE(DispatchMessages::AllSucceeded({}));
}

}  // namespace
