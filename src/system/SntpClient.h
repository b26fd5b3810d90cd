#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// A small SNTP client (RFC 4330): one 48-byte client request over UDP, one answer.
namespace Sntp {

constexpr int kPort = 123;
constexpr int kReceiveTimeoutMs = 10000;

// The request sent at the local time `sentMs` (ms since 1970, UTC): version 4, mode 3, the
// send time as transmit timestamp (the server echoes it as the originate timestamp).
QByteArray Request(qint64 sentMs);

// The server's time at the moment the answer arrived (receivedMs, local clock), corrected
// by the clock offset the four timestamps give. Throws AppError for an answer that is too
// short, not from a server, not synchronised, a kiss-o'-death, or not an answer to the
// request sent at sentMs.
qint64 TimeFromAnswer(const QByteArray& answer, qint64 sentMs, qint64 receivedMs);

// "host" or "host:port" (port 123 when absent).
struct Server {
    QString host;
    int port = kPort;
};
Server ParseServer(const QString& text);

using NowFunction = std::function<qint64()>;  // local clock, ms since 1970 UTC

// Asks the server for the time; throws AppError when there is no usable answer in time.
qint64 QueryTime(const Server& server, int timeoutMs = kReceiveTimeoutMs, const NowFunction& now = {});

}  // namespace Sntp
