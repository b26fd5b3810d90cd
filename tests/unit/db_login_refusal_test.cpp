#include <gtest/gtest.h>

#include <QSqlError>

#include "db/DbLoginRefusal.h"

namespace {

QSqlError OpenFailure(const QString& nativeCodes, const QString& text) {
    return QSqlError(QStringLiteral("QODBC: Unable to connect"), text, QSqlError::ConnectionError, nativeCodes);
}

}  // namespace

// Only the server's error number decides; the text is never read, in any language.
TEST(DbLoginRefusal, IsToldByNativeError18456AmongTheRecords) {
    const QString english = QStringLiteral("[FreeTDS][SQL Server]Login failed for user 'sa'.");
    const QString chinese = QStringLiteral("[Microsoft][ODBC SQL Server Driver][SQL Server]用户 'sa' 登录失败。");
    struct Case {
        const char* codes;
        QString text;
        bool refused;
    };
    const Case cases[] = {
        {"18456", english, true},
        {"18456", chinese, true},
        {"18456", QString(), true},
        // Several diagnostic records: the driver's own "unable to connect" (0) beside the
        // server's; a database the login may not open (4060) followed by the refusal.
        {"0;18456", english, true},
        {"18456;0", english, true},
        {"4060;18456", english, true},
        {" 4060 ; 18456 ", english, true},
        // psqlODBC reports every failed connection as 101, a wrong password included.
        {"101", QStringLiteral("password authentication failed for user \"sa\""), false},
        // A Windows login from an untrusted domain: another password would not help.
        {"18452", QStringLiteral("Login failed. The login is from an untrusted domain."), false},
        {"4060", QStringLiteral("Cannot open database \"KIV51_System\" requested by the login."), false},
        {"", chinese, false},
        {"", english, false},
        {"0", english, false},
        {"184560", english, false},
        {"-18456", english, false},
        {"18456x", english, false},
        {";", english, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsLoginRefusal(OpenFailure(QString::fromLatin1(c.codes), c.text)), c.refused)
            << "codes \"" << c.codes << "\", text " << c.text.toStdString();
    }
}
