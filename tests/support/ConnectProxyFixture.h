#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/PythonPeer.h"

// The loopback CONNECT proxy (tests/peers/connect_proxy.py) on a free TCP port, keeping a
// line per request. Started by the constructor (a failure to start is a test failure),
// stopped by the destructor. mapped: "NAME=127.0.0.1" entries, names the proxy alone can
// reach.
class ConnectProxyFixture {
public:
    explicit ConnectProxyFixture(const QStringList& mapped = {});
    ConnectProxyFixture(const ConnectProxyFixture&) = delete;
    ConnectProxyFixture& operator=(const ConnectProxyFixture&) = delete;

    int Port() const { return peer_.Port(); }
    // "http://127.0.0.1:port", as setup.ini's [Http] Proxy takes it.
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(Port()); }
    // Every request so far: "CONNECT host:port", "REFUSED GET http://...".
    QStringList Requests() const;

private:
    QTemporaryDir dir_;
    PythonPeer peer_;
};
