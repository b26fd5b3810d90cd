#pragma once

#include <QJsonObject>
#include <QString>

#include "net/HttpClient.h"
#include "support/HttpsFakeFixture.h"

// A client configuration that trusts the fake's CA, with time-outs short enough that a
// hanging test fails instead of waiting for minutes.
HttpClientConfig FakeTrustingConfig(const HttpsFakeFixture& fake);

// The last request the fake received on the route (an empty object when none).
QJsonObject LastRequest(const HttpsFakeFixture& fake, const QString& route);
// Value of a header in a request entry of the fake; a null text when it was not sent.
QString RequestHeader(const QJsonObject& request, const QString& name);
// A failure for the fake to produce on a route (see tests/peers/https_fake/faults.py).
QJsonObject FakeFault(const QString& route, const QString& kind, QJsonObject params = {});
// The answer body parsed as a JSON object.
QJsonObject JsonBody(const HttpResponse& response);
