#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <utility>

#include "config/SetupSettings.h"
#include "support/PythonPeer.h"

struct HttpsFakeOptions {
    QString certHosts;               // names of the server certificate; empty: 127.0.0.1 and localhost
    QString downloadUserAgent = {};  // the User-Agent dlinks demand; empty: "pan.baidu.com"
    QString host = {};               // the address it listens on; empty: 127.0.0.1
    QStringList launcher = {};       // a command the fake runs under ("ip netns exec NAME")
};

// The HTTPS fake of the cloud services (tests/peers/https_fake) on a free loopback port,
// with its own test CA made at start. Started by the constructor (a failure to start is
// a test failure), stopped by Stop() or the destructor. Control calls go through the
// fake's /__control channel; a failed call is a test failure.
class HttpsFakeFixture {
public:
    explicit HttpsFakeFixture(HttpsFakeOptions options = {});
    ~HttpsFakeFixture();
    HttpsFakeFixture(const HttpsFakeFixture&) = delete;
    HttpsFakeFixture& operator=(const HttpsFakeFixture&) = delete;

    bool IsRunning() const;
    int Port() const { return peer_.Port(); }
    // "address:port" ("127.0.0.1:port"), as setup.ini takes a host.
    QString Host() const { return QStringLiteral("%1:%2").arg(address_).arg(Port()); }
    QString BaseUrl() const { return QStringLiteral("https://") + Host(); }
    // PEM file of the fake's CA: what setup.ini's Http/CaBundle names.
    QString CaFile() const { return dir_.filePath(QStringLiteral("ca.pem")); }

    static QString AppId() { return QStringLiteral("12345678"); }
    static QString AppKey() { return QStringLiteral("FakeAppKey0123456789abcdefABCDEF"); }
    static QString SecretKey() { return QStringLiteral("FakeSecretKey0123456789abcdefABC"); }

    // Points the CA bundle, the Baidu hosts and credentials of the settings at this fake.
    void ApplyTo(SetupSettings& setup) const;
    // Writes the same as setup.ini into the folder.
    void WriteSetupIni(const QString& folder) const;

    // One call of the control channel ("/__control/..."): its answer's body; a GET sends no body.
    QByteArray Control(const QByteArray& method, const QString& path, const QJsonObject& body = {}) const;

    // Requests received (never the control calls), optionally of one route only.
    QJsonArray Requests(const QString& route = {}) const;
    void Reset() const;
    // The most requests in flight at once since the start or the last Reset.
    int MostRequestsAtOnce() const;
    // A failure to produce: {"route": ..., "kind": ..., "times": ...} (faults.py).
    void Fail(const QJsonObject& fault) const;
    void ClearFaults() const;

    void AddBaiduCode(const QString& code) const;
    // A fresh valid token pair: "access_token", "refresh_token", "expires_in".
    QJsonObject IssueBaiduToken() const;
    // The token (or every token, when empty) stops working.
    void ExpireBaiduTokens(const QString& accessToken = {}) const;
    // Puts a file on the netdisk; returns its fs_id.
    qint64 SeedBaiduFile(const QString& path, const QByteArray& data) const;
    // Many files in one call (path -> bytes, in order); returns their fs_ids in that order.
    QList<qint64> SeedBaiduFiles(const QList<std::pair<QString, QByteArray>>& files) const;
    // New bytes for a netdisk file that keeps its fs_id: a copy damaged on the netdisk.
    void AlterBaiduFile(const QString& path, const QByteArray& data) const;
    void DeleteBaiduFile(const QString& path) const;
    std::optional<QByteArray> BaiduFile(const QString& path) const;
    QJsonArray BaiduFiles() const;
    QJsonArray BaiduUploads() const;

    // What the fake logged (one line per request, connection errors).
    QString Log() const;
    void Stop();

private:
    QTemporaryDir dir_;
    QString address_;
    PythonPeer peer_;
};
