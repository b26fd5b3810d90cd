// A login refused by a SQL Server, through the production driver (FreeTDS) against the TDS
// stand-in on loopback, which answers the login as an English-language server does. The
// stand-in cannot encrypt, so these logins say Encrypt=no, except where the refusal of an
// unencrypted line is what is shown.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "base/AppError.h"
#include "config/SetupSettings.h"
#include "db/ConnectionManager.h"
#include "db/DataModule.h"
#include "db/DbLoginRefusal.h"
#include "db/DirectConnection.h"
#include "support/TdsLoginRefuserFixture.h"

namespace {

QStringList SqlServerLogin(const QString& server) {
    return {QStringLiteral("DriverID=MSSQL"), QStringLiteral("Server=") + server,
            QStringLiteral("Database=KIV51_System"), QStringLiteral("User_Name=sa"), QStringLiteral("Password=wrong")};
}

OdbcOptions FreeTdsWithoutEncryption() {
    OdbcOptions options(QStringLiteral("FreeTDS"));
    options.encrypt = false;
    return options;
}

SetupSettings FreeTdsSetupWithoutEncryption() {
    SetupSettings setup;
    setup.odbcDriver = QStringLiteral("FreeTDS");
    setup.dbEncrypt = false;
    return setup;
}

}  // namespace

// Only SQL Server's refused-login number makes the typed error; another login error number
// from the same server, in the same words, stays a plain failure. Either way the message is
// the driver's, as before.
TEST(SqlServerLogin, ARefusalIsToldByItsErrorNumberThroughFreeTds) {
    const QString english = QStringLiteral("Login failed for user 'sa'.");
    for (const auto& [number, refused] : {std::pair{18456, true}, {18452, false}}) {
        TdsLoginRefuserFixture server(number, english);
        try {
            DirectConnection connection(SqlServerLogin(server.Server()), FreeTdsWithoutEncryption());
            ADD_FAILURE() << "the stand-in let the login in";
        } catch (const AppError& e) {
            EXPECT_EQ(dynamic_cast<const DbLoginRefused*>(&e) != nullptr, refused) << number << ": " << e.what();
            EXPECT_TRUE(e.Message().contains(english)) << e.what();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("[FreeTDS]"))) << e.what();
        }
        EXPECT_EQ(server.LoginCount(), 1) << number << ": the driver got as far as the login";
    }
}

// The pool opens its connections the same way, so its callers see the same type.
TEST(SqlServerLogin, APooledConnectionThrowsTheSameRefusal) {
    TdsLoginRefuserFixture server;
    ConnectionManager manager(FreeTdsSetupWithoutEncryption());
    manager.AddDefinition(QStringLiteral("refused"), SqlServerLogin(server.Server()));
    EXPECT_THROW(PooledConnection(manager, QStringLiteral("refused")), DbLoginRefused);
    EXPECT_EQ(server.LoginCount(), 1);
}

// By default the login goes only over an encrypted line: a server that declines encryption in
// its pre-login answer never receives the login (and with it the password).
TEST(SqlServerLogin, TheDefaultRefusesAServerThatDeclinesEncryption) {
    TdsLoginRefuserFixture server;
    SetupSettings setup;
    setup.odbcDriver = QStringLiteral("FreeTDS");
    for (const OdbcOptions& odbc : {OdbcOptions(QStringLiteral("FreeTDS")), OdbcOptions::From(setup)}) {
        try {
            DirectConnection connection(SqlServerLogin(server.Server()), odbc);
            ADD_FAILURE() << "the stand-in let the login in";
        } catch (const DbLoginRefused& e) {
            ADD_FAILURE() << "the login was sent: " << e.what();
        } catch (const AppError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("[FreeTDS]"))) << e.what();
        }
    }
    EXPECT_EQ(server.ConnectionCount(), 2) << "the driver reached the stand-in";
    EXPECT_EQ(server.LoginCount(), 0) << "no login over a line without encryption";
}

// A database name in xt_sysinfo that would end its value early for FreeTDS: it neither takes
// the login to another port nor makes the driver write a trace file; the account set is named.
TEST(SqlServerLogin, AnAccountSetsValuesCannotAddAttributes) {
    TdsLoginRefuserFixture server;
    TdsLoginRefuserFixture elsewhere;
    QTemporaryDir dir;
    const QString trace = dir.filePath(QStringLiteral("trace.log"));
    const QString databases[] = {
        QStringLiteral("x};Port=%1;SERVER={127.0.0.1,%1}").arg(elsewhere.Port()),
        QStringLiteral("x};DumpFile=%1;A={").arg(trace),
    };
    ConnectionManager manager(FreeTdsSetupWithoutEncryption());
    for (const QString& database : databases) {
        const QString origin = DataModule::AccountSetOrigin(3, QStringLiteral("总部账套"));
        manager.AddDefinition(
            QStringLiteral("account"),
            DataModule::ConnectionDefParams(DataModule::kSqlServer, QStringLiteral("MSSQL"), server.Server(), database,
                                            QStringLiteral("sa"), QStringLiteral("pw"), QString(), origin));
        try {
            PooledConnection connection(manager, QStringLiteral("account"));
            ADD_FAILURE() << "connected";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("DATABASE of ") + origin)) << e.what();
        }
    }
    EXPECT_EQ(elsewhere.ConnectionCount(), 0) << "the login went to another port";
    EXPECT_FALSE(QFileInfo::exists(trace)) << "the driver wrote a trace";
    EXPECT_EQ(server.ConnectionCount(), 0) << "refused before any connection";
}

// A server that encrypts gets the login by default; with [Db] CaFile its certificate must be
// signed by that authority, or the login is never sent.
TEST(SqlServerLogin, ACaFileChecksTheServersCertificate) {
    TdsLoginRefuserFixture server(TdsLoginRefuserFixture::kEncrypted);
    TdsLoginRefuserFixture other(TdsLoginRefuserFixture::kEncrypted);
    SetupSettings setup;
    setup.odbcDriver = QStringLiteral("FreeTDS");
    const auto attempt = [&](const QString& caFile) {
        setup.dbCaFile = caFile;
        try {
            DirectConnection connection(SqlServerLogin(server.Server()), OdbcOptions::From(setup));
            return QStringLiteral("connected");
        } catch (const DbLoginRefused&) {
            return QStringLiteral("login refused");
        } catch (const AppError& e) {
            return e.Message();
        }
    };
    EXPECT_EQ(attempt(QString()), QStringLiteral("login refused"));
    EXPECT_EQ(server.LoginCount(), 1) << "an encrypting server gets the login by default";
    EXPECT_EQ(attempt(server.CaFile()), QStringLiteral("login refused"));
    EXPECT_EQ(server.LoginCount(), 2) << "the certificate its authority signed";
    const QString foreign = attempt(other.CaFile());
    EXPECT_TRUE(foreign.contains(QStringLiteral("[FreeTDS]"))) << foreign.toStdString();
    EXPECT_EQ(server.LoginCount(), 2) << "a certificate another authority signed gets no login";
    EXPECT_EQ(server.ConnectionCount(), 3);
    const QString missing = attempt(server.CaFile() + QStringLiteral(".gone"));
    EXPECT_TRUE(missing.contains(QStringLiteral("[Db] CaFile"))) << missing.toStdString();
    EXPECT_EQ(server.ConnectionCount(), 3);
}
