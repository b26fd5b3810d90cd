#include <gtest/gtest.h>

#include "app/AppError.h"
#include "db/OdbcConnectionString.h"

namespace {

OdbcTarget Target(const QString& driver, const QString& server, const QString& password = QStringLiteral("pw")) {
    return {driver, server, QStringLiteral("KIV51_System"), QStringLiteral("sa"), password, false};
}

TEST(OdbcConnectionString, EveryValueIsBracedForSqlServerDrivers) {
    EXPECT_EQ(OdbcConnectionString(Target(QStringLiteral("SQL Server"), QStringLiteral("."))),
              QStringLiteral("DRIVER={SQL Server};SERVER={.};DATABASE={KIV51_System};UID={sa};PWD={pw};"));
}

TEST(OdbcConnectionString, FreeTdsGetsProtocolAndCharsetAndKeepsHostPort) {
    EXPECT_EQ(OdbcConnectionString(Target(QStringLiteral("FreeTDS"), QStringLiteral("10.0.0.5,1433"))),
              QStringLiteral("DRIVER={FreeTDS};SERVER={10.0.0.5,1433};DATABASE={KIV51_System};UID={sa};PWD={pw};"
                             "TDS_Version={7.4};ClientCharset={UTF-8};"));
}

TEST(OdbcConnectionString, OsAuthenticationReplacesTheLogin) {
    OdbcTarget target = Target(QStringLiteral("SQL Server"), QStringLiteral("srv\\inst"));
    target.osAuthentication = true;
    EXPECT_EQ(
        OdbcConnectionString(target),
        QStringLiteral("DRIVER={SQL Server};SERVER={srv\\inst};DATABASE={KIV51_System};Trusted_Connection={Yes};"));
}

// A password is typed by the user and a server name comes from xt_sysinfo: neither may end its
// attribute early and add one of its own.
TEST(OdbcConnectionString, SeparatorsAndBracesInValuesStayInsideTheirAttribute) {
    const QString hostile = QStringLiteral("x};UID={admin};PWD={y");
    const QString text = OdbcConnectionString(Target(QStringLiteral("FreeTDS"), QStringLiteral("srv"), hostile));
    EXPECT_TRUE(text.contains(QStringLiteral("PWD={x}};UID={admin}};PWD={y};")));
    EXPECT_EQ(text.count(QStringLiteral("UID={sa}")), 1);
    EXPECT_EQ(OdbcBraced(QStringLiteral("a}}b;c")), QStringLiteral("{a}}}}b;c}"));
}

TEST(OdbcConnectionString, PsqlOdbcSplitsThePortAndBracesOnlyThePassword) {
    EXPECT_EQ(OdbcConnectionString(Target(QStringLiteral("PostgreSQL Unicode"), QStringLiteral("127.0.0.1,5432"),
                                          QStringLiteral("a;b}"))),
              QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;Port=5432;DATABASE=KIV51_System;UID=sa;"
                             "PWD={a;b}}};"));
}

TEST(OdbcConnectionString, PsqlOdbcRefusesValuesItCannotQuote) {
    for (const QString& server : {QStringLiteral("h;UID=x"), QStringLiteral("{h}"), QStringLiteral(" h")}) {
        EXPECT_THROW(OdbcConnectionString(Target(QStringLiteral("PostgreSQL ANSI"), server)), AppError)
            << server.toStdString();
    }
}

}  // namespace
