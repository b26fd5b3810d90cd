/*
 * Helpers for HTTP client tests against the local HTTPS fake: they build the client's
 * configuration, describe faults and pick values out of recorded requests and answers.
 */
#include "support/HttpTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

HttpClientConfig FakeTrustingConfig(const HttpsFakeFixture& fake) {
    HttpClientConfig config;
    config.name = QStringLiteral("test");
    config.connectTimeoutMs = 5000;
    config.sendTimeoutMs = 10000;
    config.responseTimeoutMs = 10000;
    config.userAgent = QByteArrayLiteral("yingce-test/1.0");
    config.caBundle = fake.CaFile();
    return config;
}

QJsonObject LastRequest(const HttpsFakeFixture& fake, const QString& route) {
    const QJsonArray requests = fake.Requests(route);
    return requests.isEmpty() ? QJsonObject() : requests.last().toObject();
}

QString RequestHeader(const QJsonObject& request, const QString& name) {
    // Headers are [name, value] pairs; names compare without regard to case, as HTTP requires, and
    // the first match wins.
    for (const QJsonValue& header : request.value(u"headers").toArray()) {
        const QJsonArray pair = header.toArray();
        if (pair.at(0).toString().compare(name, Qt::CaseInsensitive) == 0) return pair.at(1).toString();
    }
    return {};
}

// A body that is not valid JSON, or whose top level is an array, gives an empty object.
QJsonObject JsonBody(const HttpResponse& response) { return QJsonDocument::fromJson(response.body).object(); }

QJsonObject FakeFault(const QString& route, const QString& kind, QJsonObject params) {
    // Overwrites any "route" or "kind" already in params.
    params.insert(QStringLiteral("route"), route);
    params.insert(QStringLiteral("kind"), kind);
    return params;
}
