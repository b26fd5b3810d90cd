#pragma once

#include <QString>
#include <QTemporaryDir>

#include "support/PythonPeer.h"

// The loopback SQL Server stand-in (tests/peers/tds_login_refuser.py) on a free TCP port: it
// answers FreeTDS's pre-login and refuses every login with SQL Server's error `number` and
// the given English text. Without encryption, or (kEncrypted) with TLS through a certificate
// for 127.0.0.1 that its own authority (CaFile) signed. Started by the constructor (a failure
// to start is a test failure), stopped by the destructor.
class TdsLoginRefuserFixture {
public:
    enum Line { kPlain, kEncrypted };

    explicit TdsLoginRefuserFixture(int number = 18456,
                                    const QString& message = QStringLiteral("Login failed for user 'sa'."),
                                    Line line = kPlain);
    explicit TdsLoginRefuserFixture(Line line)
        : TdsLoginRefuserFixture(18456, QStringLiteral("Login failed for user 'sa'."), line) {}
    TdsLoginRefuserFixture(const TdsLoginRefuserFixture&) = delete;
    TdsLoginRefuserFixture& operator=(const TdsLoginRefuserFixture&) = delete;

    int Port() const { return peer_.Port(); }
    // "127.0.0.1,port", as a SQL Server address is typed.
    QString Server() const { return QStringLiteral("127.0.0.1,%1").arg(Port()); }
    // Logins received (and refused) so far.
    int LoginCount() const;
    // Connections accepted so far, whether or not a login followed.
    int ConnectionCount() const;
    // kEncrypted: the PEM file of the authority that signed the stand-in's certificate.
    QString CaFile() const { return dir_.filePath(QStringLiteral("tls/ca.pem")); }

private:
    int CountInLog(const char* line) const;

    QTemporaryDir dir_;
    PythonPeer peer_;
};
