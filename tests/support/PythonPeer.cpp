/*
 * Starts a python3 child process and blocks in the constructor until the child has printed its
 * port or the deadline passes. Failures are reported through GoogleTest with the child's log, and
 * the port then stays 0.
 */
#include "support/PythonPeer.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>

PythonPeer::PythonPeer(const QString& name, const QStringList& arguments, const QString& logFile,
                       const QStringList& launcher)
    : name_(name), logFile_(logFile) {
    process_.setStandardErrorFile(logFile_, QIODevice::Append);
    QStringList command = launcher;
    command << QStringLiteral("/usr/bin/python3") << arguments;
    // With a launcher the first word of the launcher is the program and python3 becomes an
    // argument. start() takes the list by reference, so it sees it after takeFirst() has shortened
    // it.
    process_.start(command.takeFirst(), command);
    port_ = ReadPort();
}

PythonPeer::~PythonPeer() { Stop(); }

// One deadline for the start and the first line: a slow machine spends it where it must.
int PythonPeer::ReadPort() {
    const QDeadlineTimer deadline(kStartMs);
    if (!process_.waitForStarted(static_cast<int>(deadline.remainingTime()))) {
        ADD_FAILURE() << name_.toStdString() << " did not start: " << process_.errorString().toStdString();
        return 0;
    }
    // Waits in slices of at most 200 ms, so a child that has ended is noticed long before the
    // deadline.
    while (!process_.canReadLine() && !deadline.hasExpired() && IsRunning())
        process_.waitForReadyRead(static_cast<int>(qMin<qint64>(200, deadline.remainingTime())));
    const int port = QString::fromUtf8(process_.readLine()).trimmed().toInt();
    // toInt() gives 0 for an empty or non-numeric line, so one test covers both.
    if (port <= 0) {
        const std::string why = IsRunning() ? "within " + std::to_string(kStartMs / 1000) + " s"
                                            : "before it ended with code " + std::to_string(process_.exitCode());
        ADD_FAILURE() << name_.toStdString() << " gave no port " << why << "; its log:\n" << Log().toStdString();
    }
    return qMax(port, 0);
}

void PythonPeer::Stop() {
    if (!IsRunning()) return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) Kill();
}

void PythonPeer::Kill() {
    if (!IsRunning()) return;
    process_.kill();
    process_.waitForFinished(5000);
}

QString PythonPeer::Log() const {
    QFile file(logFile_);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
