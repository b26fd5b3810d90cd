/*
 * Runs an FTP server and a fault proxy as two Python processes and steers the proxy through
 * control.json. Each fault setter changes its JSON member and rewrites the whole file, so faults
 * set earlier stay in force until ClearFaults(). Information comes back through the proxy's log,
 * which is searched for events and counted to turn "the nth from now" into the proxy's own running
 * count.
 */
#include "support/FaultFtpPeer.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QThread>

FaultFtpPeer::FaultFtpPeer(double faultRate, int seed, FtpServerOptions server) : serverOptions_(std::move(server)) {
    // The server comes first: StartServer() also writes control.json with the server's port, so
    // the file exists before the proxy is launched with its path.
    StartServer();
    proxy_ = std::make_unique<PythonPeer>(
        QStringLiteral("FTP fault proxy"),
        QStringList{QStringLiteral(YINGCE_PEERS_DIR "/ftp_fault_proxy.py"), QStringLiteral("--control"),
                    work_.filePath(QStringLiteral("control.json")), QStringLiteral("--fault-rate"),
                    QString::number(faultRate), QStringLiteral("--seed"), QString::number(seed)},
        work_.filePath(QStringLiteral("proxy.log")));
}

FaultFtpPeer::~FaultFtpPeer() {
    if (proxy_) proxy_->Kill();
    KillServer();
}

void FaultFtpPeer::StartServer() {
    KillServer();
    // Each start gets its own log (server1.log, server2.log), so a restart keeps what the server
    // before it wrote.
    const QString log = work_.filePath(QStringLiteral("server%1.log").arg(++serverRuns_));
    server_ = std::make_unique<PythonPeer>(
        QStringLiteral("FTP server"),
        FtpServerArguments(root_.path(), serverOptions_, work_.filePath(QStringLiteral("tls"))), log);
    // The new process has its own port, and the proxy learns it from the control file.
    WriteControl();
}

void FaultFtpPeer::KillServer() {
    if (server_) server_->Kill();
}

bool FaultFtpPeer::ServerRunning() const { return server_ && server_->IsRunning(); }

void FaultFtpPeer::ReplyInstead(const QString& verb, const QString& reply, int passFirst) {
    replies_.insert(verb, reply);
    passFirst_.insert(verb, passFirst);
    WriteControl();
}

void FaultFtpPeer::ReplyAt(const QString& verb, int nth, const QString& reply) {
    // A verb without an entry gives an empty object, so several calls for one verb add up. With 3
    // SIZE seen, nth 2 is stored under "5".
    QJsonObject atVerb = replyAt_.value(verb).toObject();
    atVerb.insert(QString::number(SeenCount(verb) + nth), reply);
    replyAt_.insert(verb, atVerb);
    WriteControl();
}

void FaultFtpPeer::ReplyOnce(const QString& commandLine, const QString& reply) {
    once_.insert(commandLine, reply);
    WriteControl();
}

// The pid is read at the call, so arm this after StartServer() and while server_ is set; a later
// restart does not update it.
void FaultFtpPeer::KillAtAppe(int nth) {
    // The proxy counts every APPE since it started; the kill is relative to that count.
    kill_ = QJsonObject{{QStringLiteral("pid"), server_->ProcessId()},
                        {QStringLiteral("nth"), SeenCount(QStringLiteral("APPE")) + nth}};
    WriteControl();
}

void FaultFtpPeer::ResetAt(const QString& verb, int nth) {
    // One number is kept per verb: a second call replaces the first, unlike ReplyAt().
    resets_.insert(verb, SeenCount(verb) + nth);
    WriteControl();
}

void FaultFtpPeer::RefuseAfterData(const QString& verb, const QString& reply, const QString& name) {
    finals_.insert(verb, QJsonObject{{QStringLiteral("reply"), reply}, {QStringLiteral("name"), name}});
    WriteControl();
}

void FaultFtpPeer::ResetInHandshake(bool on) {
    handshakeReset_ = on;
    WriteControl();
}

// The random fault rate is an argument of the proxy process, not part of the control file, so it
// is not changed here.
void FaultFtpPeer::ClearFaults() {
    resets_ = {};
    replies_ = {};
    passFirst_ = {};
    kill_ = {};
    finals_ = {};
    handshakeReset_ = false;
    replyAt_ = {};
    once_ = {};
    WriteControl();
}

// The proxy counts every command of a verb since it started; faults are placed relative to that.
int FaultFtpPeer::SeenCount(const QString& verb) const {
    // The space after the verb keeps a longer verb with the same beginning out of the count.
    return static_cast<int>(ProxyLog().count(QStringLiteral("SEEN %1 ").arg(verb)));
}

void FaultFtpPeer::WriteControl() {
    // Port 0 stands for no server. The keys added below are left out entirely while their fault is
    // unset.
    QJsonObject control{{QStringLiteral("upstream"), server_ ? server_->Port() : 0},
                        {QStringLiteral("replies"), replies_},
                        {QStringLiteral("pass_first"), passFirst_}};
    if (!kill_.isEmpty()) control.insert(QStringLiteral("kill_appe"), kill_);
    if (!resets_.isEmpty()) control.insert(QStringLiteral("reset_at"), resets_);
    if (!finals_.isEmpty()) control.insert(QStringLiteral("final_replies"), finals_);
    if (handshakeReset_) control.insert(QStringLiteral("reset_in_handshake"), true);
    if (!replyAt_.isEmpty()) control.insert(QStringLiteral("reply_at"), replyAt_);
    if (!once_.isEmpty()) control.insert(QStringLiteral("once"), once_);
    // Replaced in one step: the proxy reads it at every command.
    QSaveFile file(work_.filePath(QStringLiteral("control.json")));
    // If a step fails, the later ones are skipped and the previous control file stays in place.
    // The failure is recorded without ending the test function.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(control).toJson()) < 0 || !file.commit())
        ADD_FAILURE() << "cannot write the proxy's control file";
}

QString FaultFtpPeer::ProxyLog() const {
    QFile file(work_.filePath(QStringLiteral("proxy.log")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

bool FaultFtpPeer::WaitForProxyLog(const QString& text, int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    // The log is checked at least once, even with a timeout of 0. The whole log is searched, so
    // text from an earlier event ends the wait at once.
    do {
        if (ProxyLog().contains(text)) return true;
        QThread::msleep(10);
    } while (!deadline.hasExpired());
    return false;
}
