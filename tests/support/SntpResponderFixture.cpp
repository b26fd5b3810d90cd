/*
 * Runs the responder script as a child process, which reports its port as the first line of its
 * standard output. Its error output goes to a log in the temporary folder, and RequestCount counts
 * requests by searching that log.
 */
#include "support/SntpResponderFixture.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>

SntpResponderFixture::SntpResponderFixture(SntpResponderOptions options) {
    QStringList args{QStringLiteral(YINGCE_PEERS_DIR "/sntp_responder.py")};
    // Fixed notation with three decimals keeps a large time out of exponent form: 1700000000.5 is
    // passed as 1700000000.500.
    if (options.time) args << QStringLiteral("--time") << QString::number(*options.time, 'f', 3);
    if (options.silent) args << QStringLiteral("--silent");
    if (options.kiss) args << QStringLiteral("--kiss");
    for (const std::string& option : options.more) args << QString::fromStdString(option);
    process_ = std::make_unique<QProcess>();
    process_->setStandardErrorFile(dir_.filePath(QStringLiteral("sntp.log")));
    process_->start(QStringLiteral("/usr/bin/python3"), args);
    if (!process_->waitForStarted(10000)) {
        ADD_FAILURE() << "SNTP responder did not start: " << process_->errorString().toStdString();
        return;
    }
    const QDeadlineTimer deadline(10000);
    // Waits for a whole line, but gives up after 10 seconds or when the process ends. The line is
    // then empty, the port becomes 0 and the test fails below.
    while (!process_->canReadLine() && !deadline.hasExpired() && process_->state() == QProcess::Running)
        process_->waitForReadyRead(200);
    port_ = QString::fromUtf8(process_->readLine()).trimmed().toInt();
    if (port_ <= 0) ADD_FAILURE() << "SNTP responder gave no port";
}

SntpResponderFixture::~SntpResponderFixture() {
    if (process_->state() == QProcess::NotRunning) return;
    // A polite stop first; the process is killed if it is still there after 5 seconds.
    process_->terminate();
    if (!process_->waitForFinished(5000)) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

int SntpResponderFixture::RequestCount() const {
    QFile log(dir_.filePath(QStringLiteral("sntp.log")));
    if (!log.open(QIODevice::ReadOnly)) return 0;
    return static_cast<int>(log.readAll().count("request of"));
}
