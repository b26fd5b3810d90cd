// The texts that promise the retry clock's next tick, made from its length: the list shows
// them exactly so.
#include <gtest/gtest.h>

#include "service/MissingRows.h"
#include "service/RetryClock.h"
#include "service/WriteBacks.h"
#include "support/QtPrinters.h"

namespace {

TEST(RetryTexts, MadeFromTheClockAsTheListShowsThem) {
    const std::pair<QString, QString> cases[] = {
        {RetryClock::RetryWords(), QStringLiteral("(60秒后自动重试)")},
        {WriteBacks::RetryText(QStringLiteral("锁等待超时")),
         QStringLiteral("写回数据库失败(60秒后自动重试)：锁等待超时")},
        {MissingForNowText(QStringLiteral("[ftp服务器/图文不存在]"), 7),
         QStringLiteral("[ftp服务器/图文不存在](7分钟内仍不存在则放弃，60秒后自动重试)")},
    };
    for (const auto& [made, shown] : cases) EXPECT_EQ(made, shown);
}

}  // namespace
