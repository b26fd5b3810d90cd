#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// A small SNTP client (RFC 4330): one 48-byte client request over UDP; the answer is the
// first datagram that echoes the request, and it sets nothing unless it is plausible.
namespace Sntp {

constexpr int kPort = 123;
constexpr int kReceiveTimeoutMs = 10000;
constexpr qint64 kMaxRootDistanceMs = 1000;

// The request sent at the local time `sentMs` (ms since 1970, UTC): version 4, mode 3, a
// transmit timestamp of sentMs's seconds and `randomFraction` as its fraction. The server
// echoes it as the originate timestamp, and a forger who did not see the request cannot
// guess it.
QByteArray Request(qint64 sentMs, quint32 randomFraction);

// Whether the datagram is the server's answer to the request: long enough and echoing its
// transmit timestamp. Anything else is not waited for.
bool AnswersRequest(const QByteArray& datagram, const QByteArray& request);

// The server's time at the moment the answer arrived (receivedMs, local clock), corrected by
// the clock offset the four timestamps give. Throws AppError for an answer that does not
// answer the request, is not a server's answer to a unicast request (mode 4), comes from an
// unsynchronised server (stratum 0, kiss-o'-death, or 16 and above; leap indicator 3), is
// further from a reference clock than kMaxRootDistanceMs (half the root delay plus the root
// dispersion), carries no time, or gives a time before notBeforeMs.
qint64 TimeFromAnswer(const QByteArray& answer, const QByteArray& request, qint64 sentMs, qint64 receivedMs,
                      qint64 notBeforeMs);

// The day this program was built, 00:00 UTC: no correct clock reads earlier.
qint64 BuildDateMs();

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
