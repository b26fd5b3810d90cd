#include "support/ConnectProxyFixture.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>

ConnectProxyFixture::ConnectProxyFixture(const QStringList& mapped) {
    QStringList args{QStringLiteral(YINGCE_PEERS_DIR "/connect_proxy.py"), QStringLiteral("--log"),
                     dir_.filePath(QStringLiteral("requests.log"))};
    for (const QString& entry : mapped) args << QStringLiteral("--map") << entry;
    process_ = std::make_unique<QProcess>();
    process_->setStandardErrorFile(dir_.filePath(QStringLiteral("proxy.err")));
    process_->start(QStringLiteral("/usr/bin/python3"), args);
    if (!process_->waitForStarted(10000)) {
        ADD_FAILURE() << "CONNECT proxy did not start: " << process_->errorString().toStdString();
        return;
    }
    const QDeadlineTimer deadline(10000);
    while (!process_->canReadLine() && !deadline.hasExpired() && process_->state() == QProcess::Running)
        process_->waitForReadyRead(200);
    port_ = QString::fromUtf8(process_->readLine()).trimmed().toInt();
    if (port_ <= 0) ADD_FAILURE() << "CONNECT proxy gave no port";
}

ConnectProxyFixture::~ConnectProxyFixture() {
    if (process_->state() == QProcess::NotRunning) return;
    process_->terminate();
    if (!process_->waitForFinished(5000)) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

QStringList ConnectProxyFixture::Requests() const {
    QFile log(dir_.filePath(QStringLiteral("requests.log")));
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
