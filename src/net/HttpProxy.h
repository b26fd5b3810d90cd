#pragma once

#include <curl/curl.h>

#include <QByteArray>
#include <QString>

// Which proxy a client's requests go through, decided once per client:
//
//   setup.ini [Http] Proxy named -> every request through it, loopback addresses too
//                                   (it was named on purpose)
//   else the system's proxy       -> platform::SystemHttpsProxy (Linux: the environment,
//                                   Windows: the Internet settings), never for loopback
//                                   addresses nor for the hosts the system exempts
//   else                          -> none
//
// curl's own reading of the environment is always switched off: it is done here, so that
// an environment proxy never takes the loopback addresses (the program's own stand-ins, a
// local relay) by accident.
class HttpProxy {
public:
    explicit HttpProxy(const QString& namedProxy);

    // Sets CURLOPT_PROXY and CURLOPT_NOPROXY of a request.
    void Apply(CURL* handle) const;

    const QByteArray& Proxy() const { return proxy_; }     // empty: none
    const QByteArray& Exempt() const { return noProxy_; }  // curl's "no proxy" list

private:
    QByteArray proxy_;
    QByteArray noProxy_;
};
