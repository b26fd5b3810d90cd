#pragma once

// The real FTP server behind the fault proxy (tests/peers/ftp_fault_proxy.py): the store
// talks to the proxy's port, which stays the same while the server behind it is killed and
// started again over the same login folder. The proxy answers chosen commands itself, can
// kill the server as a part starts, and can reset a share of the commands at random.
//
//   FaultFtpPeer peer;                 // server and proxy running
//   peer.ReplyInstead("APPE", "552 Disk full.");
//   peer.ResetAt("SIZE");              // the next SIZE meets a connection reset
//   peer.KillAtAppe(2);  ...  peer.WaitForProxyLog("KILLED");  peer.KillServer();
//   peer.StartServer();                // same folder, new port, the proxy follows
//   peer.RefuseAfterData("APPE", "550 Virus found.", "a.jpg");  // the data go, then the no
//   FaultFtpPeer tls(FtpServerOptions().Tls());  tls.ResetInHandshake(true);  // TLS cut in its handshake

#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "support/FtpServerFixture.h"
#include "support/PythonPeer.h"

class FaultFtpPeer {
public:
    // faultRate: share of commands answered with a connection reset, from the seeded stream.
    explicit FaultFtpPeer(double faultRate = 0.0, int seed = 1, FtpServerOptions server = {});
    explicit FaultFtpPeer(FtpServerOptions server) : FaultFtpPeer(0.0, 1, std::move(server)) {}
    ~FaultFtpPeer();
    FaultFtpPeer(const FaultFtpPeer&) = delete;
    FaultFtpPeer& operator=(const FaultFtpPeer&) = delete;

    QString Host() const { return QStringLiteral("127.0.0.1"); }
    int Port() const { return proxy_ ? proxy_->Port() : 0; }  // the proxy's: what the store is given
    static QString User() { return FtpServerFixture::User(); }
    static QString Password() { return FtpServerFixture::Password(); }
    QString PathOf(const QString& relative) const { return root_.filePath(relative); }
    QString CaFile() const { return work_.filePath(QStringLiteral("tls/ca.pem")); }

    void StartServer();
    void KillServer();  // SIGKILL, as a crash; also reaps a server the proxy killed
    bool ServerRunning() const;

    // The command is answered with the reply once `passFirst` of them went through.
    void ReplyInstead(const QString& verb, const QString& reply, int passFirst = 0);
    // Only the nth command of that verb from now on is answered with the reply.
    void ReplyAt(const QString& verb, int nth, const QString& reply);
    // The first time exactly this command line comes ("CWD u_FileBackup"), it gets the reply.
    void ReplyOnce(const QString& commandLine, const QString& reply);
    // The server dies the moment it accepts the nth APPE from now on: the part's bytes go
    // into a dead connection.
    void KillAtAppe(int nth);
    // The nth command of that verb from now on gets a connection reset instead of an answer.
    void ResetAt(const QString& verb, int nth = 1);
    // Every transfer of that verb whose argument holds the name gets the reply once its data
    // went through, instead of the server's 226.
    void RefuseAfterData(const QString& verb, const QString& reply, const QString& name);
    // While on, every TLS handshake of the control connection is cut with a reset.
    void ResetInHandshake(bool on);
    void ClearFaults();

    QString ProxyLog() const;
    bool WaitForProxyLog(const QString& text, int timeoutMs = 20000) const;

private:
    void WriteControl();
    int SeenCount(const QString& verb) const;

    QTemporaryDir root_;
    QTemporaryDir work_;
    std::unique_ptr<PythonPeer> server_;
    std::unique_ptr<PythonPeer> proxy_;
    int serverRuns_ = 0;
    QJsonObject replies_;
    QJsonObject passFirst_;
    QJsonObject kill_;
    QJsonObject resets_;
    QJsonObject finals_;
    bool handshakeReset_ = false;
    QJsonObject replyAt_;
    QJsonObject once_;
    FtpServerOptions serverOptions_;
};
