/*
 * Starts the Python FTP server with flags built from the options and answers questions about it
 * from its log. Log() reads the file afresh on each call; Commands(), MostSessionsAtOnce() and
 * WaitForCommand() all work on that text, so they also answer after Stop(), and they cover
 * everything since the server started.
 */
#include "support/FtpServerFixture.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <iostream>

// Options at their defaults add no flag. The two optional ones are tested for being set, not for
// their value: maxList 0 passes "--max-list 0", while maxConsPerIp 0 passes nothing. The folder
// tlsDir is used with the tls option alone.
QStringList FtpServerArguments(const QString& root, const FtpServerOptions& options, const QString& tlsDir) {
    QStringList args{QStringLiteral(YINGCE_PEERS_DIR "/ftp_server.py"),
                     QStringLiteral("--root"),
                     root,
                     QStringLiteral("--user"),
                     FtpServerFixture::User(),
                     QStringLiteral("--password"),
                     FtpServerFixture::Password()};
    if (options.noUtf8) args << QStringLiteral("--no-utf8");
    if (options.empty550) args << QStringLiteral("--empty-550");
    if (options.dropAppeAfter) args << QStringLiteral("--drop-appe-after") << QString::number(*options.dropAppeAfter);
    if (options.refuseAppe) args << QStringLiteral("--refuse-appe");
    if (options.maxConsPerIp > 0) args << QStringLiteral("--max-cons-per-ip") << QString::number(options.maxConsPerIp);
    if (options.maxList) args << QStringLiteral("--max-list") << QString::number(*options.maxList);
    if (options.noSize) args << QStringLiteral("--no-size");
    if (options.retrExtra > 0) args << QStringLiteral("--retr-extra") << QString::number(options.retrExtra);
    if (options.longReplies > 0) args << QStringLiteral("--long-replies") << QString::number(options.longReplies);
    if (options.listFiller > 0) args << QStringLiteral("--list-filler") << QString::number(options.listFiller);
    if (options.noRenameOnto) args << QStringLiteral("--no-rename-onto");
    if (options.tls) args << QStringLiteral("--tls-dir") << tlsDir;
    return args;
}

// The members are built in the order of their declaration, so root_ and work_ must stay declared
// before peer_, whose arguments need their paths.
FtpServerFixture::FtpServerFixture(FtpServerOptions options)
    : peer_(QStringLiteral("FTP server"),
            FtpServerArguments(root_.path(), options, work_.filePath(QStringLiteral("tls"))),
            work_.filePath(QStringLiteral("server.log"))) {}

FtpServerFixture::~FtpServerFixture() {
    // The server is stopped before its log is printed, and the log is read while work_ still
    // exists.
    Stop();
    // What the server saw is the first thing to read when a test against it failed.
    if (::testing::Test::HasFailure() || qEnvironmentVariableIsSet("FTP_TEST_SHOW_LOG"))
        std::cerr << "FTP server log:\n" << Log().toStdString() << std::endl;
}

bool FtpServerFixture::IsRunning() const { return peer_.IsRunning(); }

void FtpServerFixture::Stop() { peer_.Stop(); }

QString FtpServerFixture::Log() const {
    QFile file(work_.filePath(QStringLiteral("server.log")));
    // A log that cannot be opened counts as empty, so the callers see no commands instead of an
    // error.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

QStringList FtpServerFixture::Commands() const {
    // pyftpdlib logs each received command as "<ip>:<port>-[<user>] <- <command>".
    static const QRegularExpression received(QStringLiteral("\\] <- (.*)$"), QRegularExpression::MultilineOption);
    QStringList commands;
    for (auto it = received.globalMatch(Log()); it.hasNext();) commands << it.next().captured(1).trimmed();
    return commands;
}

int FtpServerFixture::MostSessionsAtOnce() const {
    static const QRegularExpression sessions(QStringLiteral("^SESSIONS (\\d+)$"), QRegularExpression::MultilineOption);
    int most = 0;
    // Takes the highest number logged: SESSIONS 1, 2 and 1 give 2, and a log without such lines
    // gives 0.
    for (auto it = sessions.globalMatch(Log()); it.hasNext();) most = qMax(most, it.next().captured(1).toInt());
    return most;
}

bool FtpServerFixture::WaitForCommand(const QString& prefix, int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    // The first check comes before the deadline is looked at, so a command already logged is found
    // even with a timeout of 0. To wait for a repeated command, compare counts instead.
    do {
        for (const QString& command : Commands())
            if (command.startsWith(prefix)) return true;
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return false;
}
