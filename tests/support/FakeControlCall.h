#pragma once

#include <QByteArray>
#include <QString>

// One call to a test fake's control channel over HTTPS, made with curl directly so that
// the fixtures never depend on the HTTP client under test. Trusts only caFile.
struct FakeControlAnswer {
    long status = 0;  // 0: no answer (the error says why)
    QByteArray body;
    QString error;
};

FakeControlAnswer FakeControlCall(const QString& url, const QString& caFile, const QByteArray& method,
                                  const QByteArray& body = {});
