// Values of the netdisk's answers read as text: ids arrive as numbers or strings, and an
// answer of the wrong shape must give a text, never a crash.
#include <gtest/gtest.h>

#include <QJsonValue>

#include "stores/baidu/BaiduJson.h"
#include "support/QtPrinters.h"

namespace {

TEST(BaiduJsonTest, ValuesReadAsText) {
    const struct {
        QJsonValue value;
        QString text;
    } cases[] = {
        {QJsonValue(QStringLiteral("31066")), QStringLiteral("31066")},
        {QJsonValue(715872000045900.0), QStringLiteral("715872000045900")},  // an fs_id
        {QJsonValue(-6), QStringLiteral("-6")},
        {QJsonValue(1.5), QStringLiteral("1.5")},
        {QJsonValue(1e19), QStringLiteral("10000000000000000000")},  // beyond 64 bits
        {QJsonValue(true), QStringLiteral("true")},
        {QJsonValue(), QString()},
        {QJsonValue(QJsonValue::Array), QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(BaiduJson::Text(c.value), c.text);
}

TEST(BaiduJsonTest, OnlyAnObjectIsAnAnswer) {
    EXPECT_TRUE(BaiduJson::Object(R"({"errno":0})").has_value());
    EXPECT_FALSE(BaiduJson::Object("[1,2]").has_value());
    EXPECT_FALSE(BaiduJson::Object("<html>").has_value());
    EXPECT_FALSE(BaiduJson::Object(R"({"errno":0)").has_value());
}

}  // namespace
