#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

#include "support/PythonPeer.h"

// Variants of the test FTP server (tests/peers/ftp_server.py).
struct FtpServerOptions {
    bool noUtf8 = false;                  // FEAT without UTF8; control connection in GBK
    bool empty550 = false;                // empty listing answered "550 Directory not found."
    std::optional<qint64> dropAppeAfter;  // reset the connections after N bytes of an APPE
    bool refuseAppe = false;              // APPE answered "550 Permission denied."
    std::optional<int> maxList;           // listings truncated to N names
    bool noSize = false;                  // no SIZE command, not in FEAT either
    qint64 listFiller = 0;                // listings padded with made-up names to this many bytes
    qint64 retrExtra = 0;                 // RETR sends this many bytes more than the file
    int longReplies = 0;                  // HELP and a refused MKD answered with this many lines
    bool noRenameOnto = false;            // RNTO onto an existing file refused
    bool tls = false;                     // explicit TLS required, certificate of a test CA
    int maxConsPerIp = 0;                 // sessions at once; more are answered 421 (0: any number)

    FtpServerOptions& WithoutUtf8(bool on = true) { return noUtf8 = on, *this; }
    FtpServerOptions& Empty550() { return empty550 = true, *this; }
    FtpServerOptions& DropAppeAfter(qint64 bytes) { return dropAppeAfter = bytes, *this; }
    FtpServerOptions& RefuseAppe() { return refuseAppe = true, *this; }
    FtpServerOptions& MaxList(int names) { return maxList = names, *this; }
    FtpServerOptions& NoSize() { return noSize = true, *this; }
    FtpServerOptions& ListFiller(qint64 bytes) { return listFiller = bytes, *this; }
    FtpServerOptions& RetrExtra(qint64 bytes) { return retrExtra = bytes, *this; }
    FtpServerOptions& LongReplies(int lines) { return longReplies = lines, *this; }
    FtpServerOptions& NoRenameOnto() { return noRenameOnto = true, *this; }
    FtpServerOptions& Tls() { return tls = true, *this; }
    FtpServerOptions& MaxConsPerIp(int sessions) { return maxConsPerIp = sessions, *this; }
};

// The script tests/peers/ftp_server.py with its arguments: the login folder root, the test
// login, and the flags of the options; tlsDir receives the test CA of the TLS variant.
QStringList FtpServerArguments(const QString& root, const FtpServerOptions& options, const QString& tlsDir);

// A real FTP server on a free loopback port with a temporary login folder. Started by the
// constructor (a failure to start is a test failure), stopped by Stop() or the destructor,
// so a failing test never leaves it running.
class FtpServerFixture {
public:
    explicit FtpServerFixture(FtpServerOptions options = {});
    ~FtpServerFixture();
    FtpServerFixture(const FtpServerFixture&) = delete;
    FtpServerFixture& operator=(const FtpServerFixture&) = delete;

    bool IsRunning() const;
    QString Host() const { return QStringLiteral("127.0.0.1"); }
    int Port() const { return peer_.Port(); }
    static QString User() { return QStringLiteral("tester"); }
    static QString Password() { return QStringLiteral("secret"); }
    // The login folder on disk.
    QString Root() const { return root_.path(); }
    // Path on disk of a file under the login folder.
    QString PathOf(const QString& relative) const { return root_.filePath(relative); }
    // PEM file of the test CA that signed the server's certificate (TLS variant).
    QString CaFile() const { return work_.filePath(QStringLiteral("tls/ca.pem")); }

    void Stop();

    // The server's log so far: every command received ("<- STOR a.jpg") and reply sent.
    QString Log() const;
    // The commands received, in order, as logged ("USER tester", "STOR a.jpg", ...).
    QStringList Commands() const;
    // The most control connections the server held open at once so far.
    int MostSessionsAtOnce() const;
    // Waits until the log shows a command starting with the text, at most timeoutMs.
    bool WaitForCommand(const QString& prefix, int timeoutMs = 5000) const;

private:
    QTemporaryDir root_;
    QTemporaryDir work_;
    PythonPeer peer_;
};
