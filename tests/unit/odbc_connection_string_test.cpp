/*
 * Checks the connection string built from an OdbcTarget for three families of drivers. SQL Server
 * drivers and FreeTDS get each value in braces, with closing braces doubled; the PostgreSQL driver
 * gets braces around the password only, so other values that would need quoting are refused. The
 * remaining tests cover a login through the operating system and the refusal of values that hold
 * ".dsn".
 */
#include <gtest/gtest.h>

#include "base/AppError.h"
#include "db/OdbcConnectionString.h"

namespace {

// Database and user are fixed and login by password is the default, so a test states only the
// driver, the server and, where it matters, the password.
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
    // The target still holds the user sa and the password pw; neither UID nor PWD may appear once
    // osAuthentication is set.
    OdbcTarget target = Target(QStringLiteral("SQL Server"), QStringLiteral("srv\\inst"));
    target.osAuthentication = true;
    EXPECT_EQ(
        OdbcConnectionString(target),
        QStringLiteral("DRIVER={SQL Server};SERVER={srv\\inst};DATABASE={KIV51_System};Trusted_Connection={Yes};"));
}

// A password is typed by the user and a server name comes from xt_sysinfo: neither may end its
// attribute early and add one of its own.
TEST(OdbcConnectionString, SeparatorsAndBracesInValuesStayInsideTheirAttribute) {
    // Each closing brace is doubled, so the driver reads x};UID={admin};PWD={y as one password.
    // Only the brace added at the end closes the value, and UID={sa} stays the one real login.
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
    // A separator, braces and a leading blank: without braces around the server, none of these
    // could be passed on unchanged.
    for (const QString& server : {QStringLiteral("h;UID=x"), QStringLiteral("{h}"), QStringLiteral(" h")}) {
        EXPECT_THROW(OdbcConnectionString(Target(QStringLiteral("PostgreSQL ANSI"), server)), AppError)
            << server.toStdString();
    }
}

}  // namespace

// Qt's ODBC layer takes any string holding ".dsn" for a file DSN; such a value is refused with
// a message that names the attribute and never shows the value.
TEST(OdbcConnectionString, ValuesHoldingDsnAreRefusedByName) {
    struct Case {
        const char* attribute;
        OdbcTarget target;
    };
    const OdbcTarget plain = Target(QStringLiteral("FreeTDS"), QStringLiteral("srv"));
    Case cases[] = {{"SERVER", plain}, {"DATABASE", plain}, {"UID", plain}, {"PWD", plain}};
    // The match ignores case and finds the text in the middle of a value as well as at its end.
    cases[0].target.server = QStringLiteral("files.DSN.example");
    cases[1].target.database = QStringLiteral("acct.dsn");
    cases[2].target.user = QStringLiteral("x.Dsn");
    cases[3].target.password = QStringLiteral("secret.dsn;");
    for (const char* driver : {"FreeTDS", "PostgreSQL Unicode", "SQL Server"}) {
        // Taken by copy, because the driver is changed for each round and the four cases are used
        // again with the next driver.
        for (Case c : cases) {
            SCOPED_TRACE(std::string(driver) + " " + c.attribute);
            c.target.driver = QString::fromLatin1(driver);
            try {
                OdbcConnectionString(c.target);
                // Unlike FAIL, this does not leave the test, so the remaining combinations still
                // run.
                ADD_FAILURE() << "accepted";
            } catch (const AppError& e) {
                EXPECT_TRUE(e.Message().contains(QStringLiteral("The value of %1 ").arg(QLatin1StringView(c.attribute))))
                    << e.Message().toStdString();
                EXPECT_FALSE(e.Message().contains(QStringLiteral("secret")));
            }
        }
    }
    // Names that only resemble it pass.
    OdbcTarget near = plain;
    // An underscore in place of the dot, and below it a name that starts with dsn and has no dot
    // before it.
    near.database = QStringLiteral("acct_dsn");
    near.server = QStringLiteral("dsn.example");
    EXPECT_NO_THROW(OdbcConnectionString(near));
}
