/*
 * Creates and controls a private PostgreSQL server through its command line programs. The first
 * Start() goes through Init(), which picks the port and runs initdb; later starts reuse the same
 * data folder and port, so data and address survive a Stop(). Run() carries out the PostgreSQL
 * commands and leaves the reason for a failure in problem_.
 */
#include "support/FaultPgCluster.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>

namespace {

const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");

int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    // The zeroed address leaves the port at 0, which asks the kernel for a free one; getsockname()
    // then tells which it chose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    // The socket is closed by now, because the server has to bind the port itself. A result of 0
    // means that no port was found.
    return port;
}

}  // namespace

FaultPgCluster::FaultPgCluster(const QString& role) : role_(role), data_(dir_.filePath(QStringLiteral("data"))) {}

// Stopping happens in the destructor body, before dir_ is destroyed and removes the data folder
// under the server.
FaultPgCluster::~FaultPgCluster() { Stop(); }

bool FaultPgCluster::Run(const QStringList& command, int timeoutMs) {
    QStringList args = command;
    QString program = args.takeFirst();
    // The server refuses to run as root; the cluster belongs to the postgres user then.
    if (::geteuid() == 0) {
        args = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + args;
        program = QStringLiteral("runuser");
    }
    QProcess process;
    // Error output is merged in, so the message built below holds what the program printed on
    // either channel.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    // A program that could not be started or ran past the timeout also ends up here, not just one
    // with a bad exit code.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        problem_ = QStringLiteral("%1 failed: %2").arg(command.first(), QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

bool FaultPgCluster::Init() {
    if (!QFile::exists(kBin + QStringLiteral("initdb"))) {
        problem_ = QStringLiteral("PostgreSQL 15 server programs are not installed");
        return false;
    }
    if (!dir_.isValid()) {
        problem_ = QStringLiteral("no temporary folder for a private cluster");
        return false;
    }
    // A temporary folder is open to its owner alone, so the postgres user must own it before
    // initdb can create the data folder inside.
    if (::geteuid() == 0 &&
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres:postgres"), dir_.path()}) != 0) {
        problem_ = QStringLiteral("cannot give the private cluster's folder to the postgres user");
        return false;
    }
    port_ = FreeLoopbackPort();
    initialised_ = Run({kBin + QStringLiteral("initdb"), QStringLiteral("-D"), data_, QStringLiteral("-U"), role_,
                        QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                        QStringLiteral("--no-sync")});
    return initialised_;
}

bool FaultPgCluster::Start() {
    if (running_) return true;
    // initialised_ stays false after a failed attempt, so the next Start() tries the whole setup
    // again.
    if (!initialised_ && !Init()) return false;
    // The Unix socket goes into the temporary folder, away from the default socket folder and its
    // permissions.
    const QString options =
        QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off").arg(port_).arg(dir_.path());
    // With -w, pg_ctl returns once the server is ready, so a true result means that clients can
    // connect.
    running_ = Run({kBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), data_, QStringLiteral("-l"),
                    dir_.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-o"), options,
                    QStringLiteral("start")});
    return running_;
}

void FaultPgCluster::Stop() {
    if (!running_) return;
    Run({kBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), data_, QStringLiteral("-m"),
         QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
    running_ = false;
}
