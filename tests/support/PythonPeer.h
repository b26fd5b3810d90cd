#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A peer of the tests (a script of tests/peers, run by python3) on loopback. Every peer prints
// the port it listens on as its first line and logs to standard error, which goes to a file:
// a pipe nobody reads would fill up and stall it. Started by the constructor: a peer that does
// not start, or names no port within kStartMs, is a test failure that names it and shows its
// log. Stopped by Stop(), Kill() or the destructor, so a failing test never leaves it running.
//
//   PythonPeer proxy(QStringLiteral("CONNECT proxy"), {script, "--log", file}, logFile);
//   proxy.Port();  proxy.Stop();
class PythonPeer {
public:
    static constexpr int kStartMs = 20000;

    // name: what a failure calls it; arguments: the script and its options; logFile: where its
    // standard error goes (appended, so a peer started again keeps one file if it is given one);
    // launcher: a command python3 runs under (a benchmark's `ip netns exec NS`), none on loopback.
    PythonPeer(const QString& name, const QStringList& arguments, const QString& logFile,
               const QStringList& launcher = {});
    ~PythonPeer();
    PythonPeer(const PythonPeer&) = delete;
    PythonPeer& operator=(const PythonPeer&) = delete;

    // 0 when it gave none.
    int Port() const { return port_; }
    bool IsRunning() const { return process_.state() == QProcess::Running; }
    qint64 ProcessId() const { return process_.processId(); }

    // Asks it to end, and kills it when it has not within five seconds.
    void Stop();
    // SIGKILL at once, as a crash.
    void Kill();

private:
    int ReadPort();
    QString Log() const;

    QString name_;
    QString logFile_;
    QProcess process_;
    int port_ = 0;
};
