// A login refused by a SQL Server, through the production driver (FreeTDS) against the TDS
// stand-in on loopback, which answers the login as an English-language server does.
#include <gtest/gtest.h>

#include "base/AppError.h"
#include "config/SetupSettings.h"
#include "db/ConnectionManager.h"
#include "db/DbLoginRefusal.h"
#include "db/DirectConnection.h"
#include "support/TdsLoginRefuserFixture.h"

namespace {

QStringList SqlServerLogin(const QString& server) {
    return {QStringLiteral("DriverID=MSSQL"), QStringLiteral("Server=") + server,
            QStringLiteral("Database=KIV51_System"), QStringLiteral("User_Name=sa"),
            QStringLiteral("Password=wrong")};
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
            DirectConnection connection(SqlServerLogin(server.Server()), QStringLiteral("FreeTDS"));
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
    SetupSettings setup;
    setup.odbcDriver = QStringLiteral("FreeTDS");
    ConnectionManager manager(setup);
    manager.AddDefinition(QStringLiteral("refused"), SqlServerLogin(server.Server()));
    EXPECT_THROW(PooledConnection(manager, QStringLiteral("refused")), DbLoginRefused);
    EXPECT_EQ(server.LoginCount(), 1);
}
