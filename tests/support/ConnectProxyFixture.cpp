#include "support/ConnectProxyFixture.h"

#include <QFile>

namespace {

QStringList ProxyArguments(const QStringList& mapped, const QString& requestLog) {
    QStringList args{QStringLiteral(YINGCE_PEERS_DIR "/connect_proxy.py"), QStringLiteral("--log"), requestLog};
    for (const QString& entry : mapped) args << QStringLiteral("--map") << entry;
    return args;
}

}  // namespace

ConnectProxyFixture::ConnectProxyFixture(const QStringList& mapped)
    : peer_(QStringLiteral("CONNECT proxy"), ProxyArguments(mapped, dir_.filePath(QStringLiteral("requests.log"))),
            dir_.filePath(QStringLiteral("proxy.err"))) {}

QStringList ConnectProxyFixture::Requests() const {
    QFile log(dir_.filePath(QStringLiteral("requests.log")));
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
