#include "support/TdsLoginRefuserFixture.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>

TdsLoginRefuserFixture::TdsLoginRefuserFixture(int number, const QString& message, Line line) {
    QStringList args{QStringLiteral(YINGCE_PEERS_DIR "/tds_login_refuser.py"), QStringLiteral("--number"),
                     QString::number(number), QStringLiteral("--message"), message};
    if (line == kEncrypted) args << QStringLiteral("--tls") << dir_.filePath(QStringLiteral("tls"));
    process_ = std::make_unique<QProcess>();
    process_->setStandardErrorFile(dir_.filePath(QStringLiteral("tds.log")));
    process_->start(QStringLiteral("/usr/bin/python3"), args);
    if (!process_->waitForStarted(10000)) {
        ADD_FAILURE() << "TDS stand-in did not start: " << process_->errorString().toStdString();
        return;
    }
    const QDeadlineTimer deadline(10000);
    while (!process_->canReadLine() && !deadline.hasExpired() && process_->state() == QProcess::Running)
        process_->waitForReadyRead(200);
    port_ = QString::fromUtf8(process_->readLine()).trimmed().toInt();
    if (port_ <= 0) ADD_FAILURE() << "TDS stand-in gave no port";
}

TdsLoginRefuserFixture::~TdsLoginRefuserFixture() {
    if (process_->state() == QProcess::NotRunning) return;
    process_->terminate();
    if (!process_->waitForFinished(5000)) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

int TdsLoginRefuserFixture::LoginCount() const { return CountInLog("login refused"); }

int TdsLoginRefuserFixture::ConnectionCount() const { return CountInLog("connection from"); }

int TdsLoginRefuserFixture::CountInLog(const char* line) const {
    QFile log(dir_.filePath(QStringLiteral("tds.log")));
    if (!log.open(QIODevice::ReadOnly)) return 0;
    return static_cast<int>(log.readAll().count(line));
}
