#include "net/HttpProxy.h"

#include <QList>

#include "platform/system_proxy.h"

namespace {

constexpr char kLoopback[] = "localhost,127.0.0.1,::1";

}  // namespace

HttpProxy::HttpProxy(const QString& namedProxy) {
    if (!namedProxy.trimmed().isEmpty()) {
        proxy_ = namedProxy.trimmed().toUtf8();
        return;  // an empty exemption list: nothing bypasses a proxy named on purpose
    }
    const platform::SystemProxy system = platform::SystemHttpsProxy();
    const QByteArray bypass = QByteArray::fromStdString(system.bypass).trimmed();
    // "*" exempts every host, but curl reads it so only as the whole list.
    for (const QByteArray& entry : bypass.split(','))
        if (entry.trimmed() == "*") return;
    proxy_ = QByteArray::fromStdString(system.proxy).trimmed();
    noProxy_ = kLoopback;
    if (!bypass.isEmpty()) noProxy_ += ',' + bypass;
}

void HttpProxy::Apply(CURL* handle) const {
    // An empty proxy switches curl's environment proxies off; an empty exemption list sends
    // every host through the proxy.
    curl_easy_setopt(handle, CURLOPT_PROXY, proxy_.constData());
    curl_easy_setopt(handle, CURLOPT_NOPROXY, noProxy_.constData());
}
