/*
 * Checks the connection text built from an OdbcTarget for the Microsoft, FreeTDS and PostgreSQL
 * drivers, and the freetds.conf section that can stand in for a server. Target() supplies a
 * complete login, a test changes the fields it is about, and the resulting text is compared as a
 * whole or searched for one attribute. Values that cannot be written are expected to raise an
 * AppError; where its message is read, it must name the attribute without repeating the value. The
 * section test works apart from OdbcTarget, with a CA file in a temporary folder.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "base/AppError.h"
#include "db/FreeTdsServerSection.h"
#include "db/OdbcConnectionString.h"

namespace {

// The login is complete, so a test that wants it replaced or one value refused has just one field
// to change. Encryption, certificate trust, section and origin keep the defaults of OdbcTarget.
OdbcTarget Target(const QString& driver, const QString& server, const QString& password = QStringLiteral("pw")) {
    OdbcTarget target;
    target.driver = driver;
    target.server = server;
    target.database = QStringLiteral("KIV51_System");
    target.user = QStringLiteral("sa");
    target.password = password;
    return target;
}

// Each driver gets the login in the form it reads and the encryption as it spells it; the
// PostgreSQL driver of the tests is no SQL Server and gets neither switch.
TEST(OdbcConnectionString, EachDriverGetsItsLoginAndEncryptionForm) {
    // Shared by the Microsoft and FreeTDS rows, where all three values are braced. The PostgreSQL
    // row is spelled out instead, since it braces only the password.
    const QString login = QStringLiteral("DATABASE={KIV51_System};UID={sa};PWD={pw};");
    const QString freeTds = QStringLiteral("TDS_Version={7.4};ClientCharset={UTF-8};");
    // An encrypt of nullopt leaves the choice to the driver's default, which is not the same as
    // false: for driver 18 nullopt gives Encrypt=yes, and for "SQL Server" it adds no switch at
    // all. Rows that leave out section get an empty string, meaning that the server is named
    // directly.
    struct Case {
        const char* driver;
        const char* server;
        std::optional<bool> encrypt;
        bool trust;
        QString expected;
        QString section;
    };
    const Case cases[] = {
        {"SQL Server", ".", std::nullopt, false, QStringLiteral("DRIVER={SQL Server};SERVER={.};") + login},
        {"SQL Server", ".", true, false,
         QStringLiteral("DRIVER={SQL Server};SERVER={.};") + login +
             QStringLiteral("Encrypt=yes;TrustServerCertificate=no;")},
        {"ODBC Driver 18 for SQL Server", "db,1433", std::nullopt, false,
         QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};SERVER={db,1433};") + login +
             QStringLiteral("Encrypt=yes;TrustServerCertificate=no;")},
        // A server with a self-signed certificate, once the administrator trusts it.
        {"ODBC Driver 18 for SQL Server", "db", std::nullopt, true,
         QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};SERVER={db};") + login +
             QStringLiteral("Encrypt=yes;TrustServerCertificate=yes;")},
        {"ODBC Driver 17 for SQL Server", "db", false, false,
         QStringLiteral("DRIVER={ODBC Driver 17 for SQL Server};SERVER={db};") + login +
             QStringLiteral("Encrypt=no;TrustServerCertificate=no;")},
        {"FreeTDS", "10.0.0.5,1433", std::nullopt, false,
         QStringLiteral("DRIVER={FreeTDS};SERVER={10.0.0.5,1433};") + login + freeTds +
             QStringLiteral("Encryption=require;")},
        {"FreeTDS", "srv\\inst", false, true, QStringLiteral("DRIVER={FreeTDS};SERVER={srv\\inst};") + login + freeTds},
        {"FreeTDS", "10.0.0.5,1433", std::nullopt, false,
         QStringLiteral("DRIVER={FreeTDS};Servername={yingce_0123};") + login + freeTds +
             QStringLiteral("Encryption=require;"),
         QStringLiteral("yingce_0123")},
        {"PostgreSQL Unicode", "127.0.0.1,5432", true, true,
         QStringLiteral(
             "DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;Port=5432;DATABASE=KIV51_System;UID=sa;PWD={pw};")},
    };
    for (const Case& c : cases) {
        OdbcTarget target = Target(QString::fromLatin1(c.driver), QString::fromLatin1(c.server));
        target.encrypt = c.encrypt;
        target.trustServerCertificate = c.trust;
        target.freeTdsSection = c.section;
        // The whole text is compared, so the order of the attributes and the closing semicolon are
        // fixed as well as the values.
        EXPECT_EQ(OdbcConnectionString(target), c.expected) << c.driver << " " << c.server;
    }
    // These answers explain the nullopt rows above: the two drivers that encrypt by default get
    // their switch without being asked, and "SQL Server" does not.
    EXPECT_TRUE(EncryptsByDefault(QStringLiteral("ODBC Driver 18 for SQL Server")));
    EXPECT_TRUE(EncryptsByDefault(QStringLiteral("FreeTDS")));
    EXPECT_FALSE(EncryptsByDefault(QStringLiteral("SQL Server")));
}

TEST(OdbcConnectionString, OsAuthenticationReplacesTheLogin) {
    // Target() has still filled in sa and pw; the expected text holds neither UID nor PWD, so the
    // flag wins over a login that is present.
    OdbcTarget target = Target(QStringLiteral("SQL Server"), QStringLiteral("srv\\inst"));
    target.osAuthentication = true;
    EXPECT_EQ(
        OdbcConnectionString(target),
        QStringLiteral("DRIVER={SQL Server};SERVER={srv\\inst};DATABASE={KIV51_System};Trusted_Connection={Yes};"));
}

// The Microsoft drivers honour the standard rule: a typed password or a value from xt_sysinfo
// stays inside its attribute however it is made.
TEST(OdbcConnectionString, MicrosoftDriversKeepSeparatorsAndBracesInsideTheirAttribute) {
    // Written between braces without doubling, this password would close PWD after "x" and add a
    // second UID and PWD. With each "}" doubled it becomes {x}};UID={admin}};PWD={y}, one value up
    // to the last brace; "{" stays single.
    const QString hostile = QStringLiteral("x};UID={admin};PWD={y");
    for (const char* driver : {"SQL Server", "ODBC Driver 18 for SQL Server"}) {
        const QString text = OdbcConnectionString(Target(QString::fromLatin1(driver), QStringLiteral("srv"), hostile));
        EXPECT_TRUE(text.contains(QStringLiteral("PWD={x}};UID={admin}};PWD={y};"))) << driver;
        // The real account must still be there exactly once; the UID inside the password reads
        // {admin} and is not counted.
        EXPECT_EQ(text.count(QStringLiteral("UID={sa}")), 1) << driver;
    }
    // A pair of braces already in the value gets no special treatment: each "}" is doubled, so two
    // become four, and the semicolon is left as it is.
    EXPECT_EQ(OdbcBraced(QStringLiteral("a}}b;c")), QStringLiteral("{a}}}}b;c}"));
}

// FreeTDS ends a braced value at its first "};" and keeps "}}" doubled: every value holding
// "{", "}" or ";" is refused, naming the attribute and the account set, never the value.
TEST(OdbcConnectionString, FreeTdsRefusesValuesHoldingBracesOrSemicolons) {
    // The origin is set because the refusal message has to say which account set the bad value
    // belongs to.
    const OdbcTarget plain = [] {
        OdbcTarget t = Target(QStringLiteral("FreeTDS"), QStringLiteral("srv"));
        t.origin = QStringLiteral("account set 3 (总账)");
        return t;
    }();
    struct Case {
        const char* attribute;
        // A pointer to member lets one loop overwrite a different field in each row.
        QString OdbcTarget::*field;
        const char* value;
    };
    // Three rows hold just one of the refused characters, ";" for SERVER, "{" for UID and "}" for
    // PWD, so each is shown to be enough by itself. The two DATABASE rows try to close the brace
    // and add attributes of their own.
    const Case cases[] = {
        {"SERVER", &OdbcTarget::server, "srv;Port=1"},
        {"DATABASE", &OdbcTarget::database, "x};Port=40556;SERVER={127.0.0.1,40556}"},
        {"DATABASE", &OdbcTarget::database, "x};DumpFile=/tmp/t;A={"},
        {"UID", &OdbcTarget::user, "{sa"},
        {"PWD", &OdbcTarget::password, "secret}"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row keeps a single bad value in the target, so the attribute named
        // in the message can only be the one under test.
        OdbcTarget target = plain;
        target.*c.field = QString::fromLatin1(c.value);
        SCOPED_TRACE(c.value);
        try {
            OdbcConnectionString(target);
            // Reached only when no exception came; without it a value that was let through would
            // pass unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const AppError& e) {
            EXPECT_TRUE(
                e.Message().startsWith(QStringLiteral("The value of %1 of account set 3 (总账) cannot be passed")
                                           .arg(QLatin1StringView(c.attribute))))
                << e.Message().toStdString();
            EXPECT_FALSE(e.Message().contains(QString::fromLatin1(c.value))) << e.Message().toStdString();
        }
    }
    // Equals signs, commas and spaces do not end a braced value, so they must go through unchanged
    // and not be refused along with the braces.
    OdbcTarget fine = plain;
    fine.password = QStringLiteral("p=w,d ok");
    EXPECT_TRUE(OdbcConnectionString(fine).contains(QStringLiteral("PWD={p=w,d ok};")));
}

TEST(OdbcConnectionString, PsqlOdbcSplitsThePortAndBracesOnlyThePassword) {
    // The comma form of the server is split into SERVER and Port. In the password "a;b}" the brace
    // is doubled and the closing one follows, which gives the three braces of {a;b}}}.
    EXPECT_EQ(OdbcConnectionString(Target(QStringLiteral("PostgreSQL Unicode"), QStringLiteral("127.0.0.1,5432"),
                                          QStringLiteral("a;b}"))),
              QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;Port=5432;DATABASE=KIV51_System;UID=sa;"
                             "PWD={a;b}}};"));
}

TEST(OdbcConnectionString, PsqlOdbcRefusesValuesItCannotQuote) {
    // SERVER is written without braces for this driver, so there is no quoting that could hold a
    // semicolon, a brace or a leading space; the value has to be refused.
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
    // Four copies of one valid target, each given one bad value below. The endings .DSN, .dsn and
    // .Dsn show that the case of the letters does not matter.
    Case cases[] = {{"SERVER", plain}, {"DATABASE", plain}, {"UID", plain}, {"PWD", plain}};
    cases[0].target.server = QStringLiteral("files.DSN.example");
    cases[1].target.database = QStringLiteral("acct.dsn");
    cases[2].target.user = QStringLiteral("x.Dsn");
    cases[3].target.password = QStringLiteral("secret.dsn;");
    for (const char* driver : {"FreeTDS", "PostgreSQL Unicode", "SQL Server"}) {
        // Taken by value because the driver is replaced for each round while the table is used
        // again for the next driver.
        for (Case c : cases) {
            SCOPED_TRACE(std::string(driver) + " " + c.attribute);
            c.target.driver = QString::fromLatin1(driver);
            try {
                OdbcConnectionString(c.target);
                ADD_FAILURE() << "accepted";
            } catch (const AppError& e) {
                EXPECT_TRUE(
                    e.Message().contains(QStringLiteral("The value of %1 ").arg(QLatin1StringView(c.attribute))))
                    << e.Message().toStdString();
                // Only the PWD value contains "secret", so this guards the password.
                EXPECT_FALSE(e.Message().contains(QStringLiteral("secret")));
            }
        }
    }
    // Names that only resemble it pass.
    OdbcTarget near = plain;
    // The match needs the dot directly before "dsn": "acct_dsn" has an underscore there and
    // "dsn.example" has nothing.
    near.database = QStringLiteral("acct_dsn");
    near.server = QStringLiteral("dsn.example");
    EXPECT_NO_THROW(OdbcConnectionString(near));
}

// The freetds.conf section that carries a server and its CA file; values freetds.conf would
// misread are refused.
TEST(FreeTdsServerSection, HoldsTheServerTheEncryptionAndTheCaFile) {
    QTemporaryDir dir;
    // The CA file must exist on disk before a section naming it is accepted. Its content plays no
    // part here, so it is left empty.
    const QString ca = dir.filePath(QStringLiteral("ca.pem"));
    QFile file(ca);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString common = QStringLiteral("\ttds version = 7.4\n\tclient charset = UTF-8\n");
    // The blank after the comma is dropped, so "db.example, 1433" gives the host db.example and
    // the port 1433.
    EXPECT_EQ(FreeTdsSectionText(QStringLiteral("s"), QStringLiteral("db.example, 1433"), ca, true),
              QStringLiteral("[s]\n\thost = db.example\n\tport = 1433\n") + common +
                  QStringLiteral("\tencryption = require\n\tca file = ") + ca + u'\n');
    // A backslash names an instance, which takes the place of the port line. With encryption off
    // only the encryption line goes; the CA file is still listed.
    EXPECT_EQ(FreeTdsSectionText(QStringLiteral("s"), QStringLiteral("srv\\inst"), ca, false),
              QStringLiteral("[s]\n\thost = srv\n\tinstance = inst\n") + common + QStringLiteral("\tca file = ") + ca +
                  u'\n');
    // The file is read line by line: a line break would add a setting of its own, "#" starts a
    // comment and "[" opens a section.
    for (const QString& server : {QStringLiteral("srv\nport = 1"), QStringLiteral("srv#x"), QStringLiteral("[srv]")}) {
        EXPECT_THROW(FreeTdsSectionText(QStringLiteral("s"), server, ca, true), AppError);
    }
    EXPECT_THROW(FreeTdsSectionText(QStringLiteral("s"), QStringLiteral("srv"), ca + QStringLiteral(";x"), true),
                 AppError);
    // The path is well formed but no such file was created, so the refusal comes when the section
    // is built and not later at the connection.
    EXPECT_THROW(
        FreeTdsSectionText(QStringLiteral("s"), QStringLiteral("srv"), dir.filePath(QStringLiteral("no.pem")), true),
        AppError);
}
