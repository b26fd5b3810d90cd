#include "base/CodePage936.h"

#include <gtest/gtest.h>

#include "support/QtPrinters.h"

namespace {

// The same table holds on Linux (ICU) and on Windows (the system's code page 936).
TEST(CodePage936, NamesTravelAsTheServersBytes) {
    const std::pair<QString, QByteArray> cases[] = {
        {QStringLiteral("图文备份.jpg"), QByteArray::fromHex("cdbccec4b1b8b7dd2e6a7067")},
        {QStringLiteral("l_合同（大图）.png"), QByteArray::fromHex("6c5fbacfcdaca3a8b4f3cdbca3a92e706e67")},
        {QStringLiteral("é·Ω"), QByteArray::fromHex("a8a6a1a4a6b8")},
        {QStringLiteral("€"), QByteArray::fromHex("80")},
        {QString(), QByteArray()},
    };
    for (const auto& [text, bytes] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(CodePage936::Encode(text), std::optional<QByteArray>(bytes));
        EXPECT_EQ(CodePage936::Decode(bytes), text);
    }
}

// A character without a code is refused rather than replaced by a look-alike or "?".
TEST(CodePage936, CharactersWithoutACodeAreRefused) {
    for (const QString& text : {QStringLiteral("ñ"), QStringLiteral("한글"), QStringLiteral("a😀b")}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(CodePage936::Encode(text), std::nullopt);
    }
}

}  // namespace
