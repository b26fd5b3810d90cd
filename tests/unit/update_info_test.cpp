/*
 * Pins how UpdateCheck::StatusOf turns the body of an update answer into a status, measured
 * against release number 37. The first test runs a table of bodies through it and looks only at
 * the status. The second takes one newer release and checks the texts left in the UpdateInfo that
 * StatusOf fills through its pointer.
 */
#include <gtest/gtest.h>

#include "support/QtPrinters.h"
#include "update/UpdateCheck.h"

namespace {

// Only a greater number is Newer: 38 is, 37 and 36 are both Current. The number may come as JSON
// text, even padded as " 37 ", but "3.8" is no whole number and gives NoResult, as does a body
// without a title.
TEST(UpdateInfoAnswer, StatusAgainstReleaseNumber37) {
    const struct {
        const char* body;
        UpdateCheck::Status status;
    } cases[] = {
        {R"({"version":37,"title":"2026061501","content":"a"})", UpdateCheck::Status::Current},
        {R"({"version":36,"title":"2026061501","content":"a"})", UpdateCheck::Status::Current},
        {R"({"version":38,"title":"2026070101","content":"a"})", UpdateCheck::Status::Newer},
        {R"({"version":"38","title":"2026070101","content":"a"})", UpdateCheck::Status::Newer},
        {R"({"version":" 37 ","title":2026061501,"content":"a"})", UpdateCheck::Status::Current},
        {R"({"Version":38,"title":"t","content":"a"})", UpdateCheck::Status::NoResult},  // no text "version"
        {R"({"title":"t","content":"no version here"})", UpdateCheck::Status::NoResult},
        {R"({"version":"3.8","title":"t","content":"a"})", UpdateCheck::Status::NoResult},
        {R"({"version":38,"content":"a"})", UpdateCheck::Status::NoResult},
        {R"({"version":38,"title":"t","content":"a")", UpdateCheck::Status::NoResult},  // cut short
        {"<html>version</html>", UpdateCheck::Status::NoResult},
        {"", UpdateCheck::Status::NoResult},
    };
    for (const auto& c : cases) {
        // A fresh info for each body keeps one case's fields out of the next.
        UpdateInfo info;
        EXPECT_EQ(UpdateCheck::StatusOf(QString::fromUtf8(c.body), 37, &info), c.status) << c.body;
    }
}

TEST(UpdateInfoAnswer, FieldsAreKeptAsText) {
    UpdateInfo info;
    const QString body = QStringLiteral(R"({"version":38,"title":2026070101,"content":"增加：\r\n1. 新功能"})");
    // ASSERT, since the fields below mean nothing unless the body was accepted.
    ASSERT_EQ(UpdateCheck::StatusOf(body, 37, &info), UpdateCheck::Status::Newer);
    EXPECT_EQ(info.version, QStringLiteral("38"));
    EXPECT_EQ(info.title, QStringLiteral("2026070101"));
    // In the raw string above, \r\n is a JSON escape; here it is a real carriage return and line
    // feed, so the content must arrive unescaped.
    EXPECT_EQ(info.content, QStringLiteral("增加：\r\n1. 新功能"));
}

}  // namespace
