/*
 * Checks two functions that rewrite an address as text: EncodeUrl makes the bytes to send, and
 * RedactedUrl hides credential values.
 */
#include <gtest/gtest.h>

#include "net/HttpUrl.h"
#include "support/QtPrinters.h"

namespace {

struct EncodeCase {
    const char* name;
    QString url;
    QByteArray sent;
};

TEST(HttpUrl, EncodesWhatAnAddressCannotCarryAndKeepsExistingEscapes) {
    // A percent sign counts as an escape only with two hex digits behind it. So "%2F" and "%e6"
    // pass with their case unchanged, while "%zz%4" becomes "%25zz%254".
    const EncodeCase cases[] = {
        {"plain ASCII stays", QStringLiteral("https://h/a?b=1&c=[2,3]"), "https://h/a?b=1&c=[2,3]"},
        {"space", QStringLiteral("https://h/a b"), "https://h/a%20b"},
        {"Chinese as UTF-8", QStringLiteral("https://h/apps/澄枫/"), "https://h/apps/%E6%BE%84%E6%9E%AB/"},
        {"existing escape kept", QStringLiteral("https://h/a%2Fb%e6"), "https://h/a%2Fb%e6"},
        {"lone percent", QStringLiteral("https://h/100%"), "https://h/100%25"},
        {"percent without hex", QStringLiteral("https://h/%zz%4"), "https://h/%25zz%254"},
        {"controls and never-valid characters", QStringLiteral("https://h/\t\"<>\\^`{|}"),
         "https://h/%09%22%3C%3E%5C%5E%60%7B%7C%7D"},
    };
    for (const EncodeCase& c : cases) EXPECT_EQ(EncodeUrl(c.url), c.sent) << c.name;
}

TEST(HttpUrl, RedactsCredentialValuesOnly) {
    // Parameter names are compared whole and without regard to case: "code" is hidden, but
    // "errcode" and "my_access_token_count" are not. A value ends at the next "&" or "#", so what
    // follows stays readable. Nothing is encoded on the way, as the space in "/a b" shows.
    const QString cases[][2] = {
        {QStringLiteral("https://h/x?method=precreate&access_token=121.abc.def"),
         QStringLiteral("https://h/x?method=precreate&access_token=***")},
        {QStringLiteral("https://h/x?access_token=T&path=/a b"),
         QStringLiteral("https://h/x?access_token=***&path=/a b")},
        {QStringLiteral(
             "https://h/oauth/2.0/token?grant_type=refresh_token&refresh_token=R&client_id=K&client_secret=S"),
         QStringLiteral(
             "https://h/oauth/2.0/token?grant_type=refresh_token&refresh_token=***&client_id=K&client_secret=***")},
        {QStringLiteral("https://h/t?grant_type=authorization_code&code=C&redirect_uri=oob"),
         QStringLiteral("https://h/t?grant_type=authorization_code&code=***&redirect_uri=oob")},
        {QStringLiteral("https://h/f?ACCESS_TOKEN=T#x"), QStringLiteral("https://h/f?ACCESS_TOKEN=***#x")},
        {QStringLiteral("https://h/f?errcode=5&my_access_token_count=2"),
         QStringLiteral("https://h/f?errcode=5&my_access_token_count=2")},
    };
    for (const auto& c : cases) EXPECT_EQ(RedactedUrl(c[0]), c[1]);
}

}  // namespace
