#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// The loopback SQL Server stand-in (tests/peers/tds_login_refuser.py) on a free TCP port: it
// answers FreeTDS's pre-login and refuses every login with SQL Server's error `number` and
// the given English text. Started by the constructor (a failure to start is a test failure),
// stopped by the destructor.
class TdsLoginRefuserFixture {
public:
    explicit TdsLoginRefuserFixture(int number = 18456,
                                    const QString& message = QStringLiteral("Login failed for user 'sa'."));
    ~TdsLoginRefuserFixture();
    TdsLoginRefuserFixture(const TdsLoginRefuserFixture&) = delete;
    TdsLoginRefuserFixture& operator=(const TdsLoginRefuserFixture&) = delete;

    int Port() const { return port_; }
    // "127.0.0.1,port", as a SQL Server address is typed.
    QString Server() const { return QStringLiteral("127.0.0.1,%1").arg(port_); }
    // Logins received (and refused) so far.
    int LoginCount() const;
    // Connections accepted so far, whether or not a login followed.
    int ConnectionCount() const;

private:
    int CountInLog(const char* line) const;

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
};
