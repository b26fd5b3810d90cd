#include "system/SntpClient.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>
#include <QtEndian>
#include <optional>
#include <string>

#include "base/AppError.h"
#include "platform/udp_exchange.h"

namespace Sntp {
namespace {

constexpr int kPacketSize = 48;
// 70 years of 365 days plus 17 leap days are 25567 days, times 86400 seconds.
constexpr qint64 kNtpToUnixSeconds = 2208988800LL;  // 1900-01-01 to 1970-01-01
constexpr int kRootDelayOffset = 4;
constexpr int kRootDispersionOffset = 8;
constexpr int kOriginateOffset = 24;
constexpr int kReceiveOffset = 32;
constexpr int kTransmitOffset = 40;
constexpr int kServerMode = 4;
constexpr int kUnsynchronisedStratum = 16;

quint64 RawTimestamp(const QByteArray& packet, int offset) {
    return qFromBigEndian<quint64>(packet.constData() + offset);
}

// Seconds below 2^31 belong to the era that starts in 2036.
qint64 UnixMsOf(quint64 raw) {
    // The upper 32 bits are whole seconds, the lower 32 a binary fraction. Raw seconds of 0 become
    // 2^32, which is 2085978496 in Unix seconds, in February 2036. A fraction of 0x80000000 gives
    // 500 ms.
    qint64 seconds = static_cast<qint64>(raw >> 32);
    if (seconds < 0x80000000LL) seconds += 0x100000000LL;
    const qint64 millis = static_cast<qint64>(((raw & 0xFFFFFFFFULL) * 1000) >> 32);
    return (seconds - kNtpToUnixSeconds) * 1000 + millis;
}

// An NTP short value (16.16 seconds, unsigned) in ms.
qint64 ShortMs(const QByteArray& packet, int offset) {
    // Widened to 64 bits before the multiplication, which would overflow 32 bits. For example
    // 0x00018000 is 98304, and 98304 * 1000 >> 16 is 1500 ms.
    return (static_cast<qint64>(qFromBigEndian<quint32>(packet.constData() + offset)) * 1000) >> 16;
}

// Reads fixed offsets without a length test, so AnswersRequest must have accepted the packet
// first. Byte 0 packs the leap indicator (2 bits), version (3) and mode (3).
void CheckHeader(const QByteArray& answer) {
    const auto first = static_cast<unsigned char>(answer.at(0));
    const int leap = first >> 6;
    const int mode = first & 0x7;
    const int stratum = static_cast<unsigned char>(answer.at(1));
    if (mode != kServerMode) throw AppError(QStringLiteral("SNTP answer not from a server (mode %1)").arg(mode));
    // Stratum 0 needs its own test, since it would pass the upper bound below.
    if (stratum == 0) throw AppError(QStringLiteral("SNTP server refused (kiss-o'-death)"));
    if (stratum >= kUnsynchronisedStratum || leap == 3)
        throw AppError(QStringLiteral("SNTP server clock not synchronised (stratum %1)").arg(stratum));
    // A root delay of 300 ms and a dispersion of 200 ms give 150 + 200 = 350 ms, within the limit.
    const qint64 distance = ShortMs(answer, kRootDelayOffset) / 2 + ShortMs(answer, kRootDispersionOffset);
    if (distance > kMaxRootDistanceMs)
        throw AppError(QStringLiteral("SNTP server too far from its reference clock (%1 ms)").arg(distance));
}

}  // namespace

QByteArray Request(qint64 sentMs, quint32 randomFraction) {
    QByteArray packet(kPacketSize, '\0');
    packet[0] = static_cast<char>((0 << 6) | (4 << 3) | 3);  // no leap warning, version 4, client
    // Only whole seconds go out, and the cast keeps their low 32 bits, as the wire format wraps in
    // 2036. The milliseconds lost here do not affect the result, because TimeFromAnswer works with
    // the caller's sentMs and not with the packet.
    qToBigEndian(static_cast<quint32>(sentMs / 1000 + kNtpToUnixSeconds), packet.data() + kTransmitOffset);
    qToBigEndian(randomFraction, packet.data() + kTransmitOffset + 4);
    return packet;
}

bool AnswersRequest(const QByteArray& datagram, const QByteArray& request) {
    // The size tests must stay in front: RawTimestamp reads eight bytes with no bounds check.
    return datagram.size() >= kPacketSize && request.size() >= kPacketSize &&
           RawTimestamp(datagram, kOriginateOffset) == RawTimestamp(request, kTransmitOffset);
}

qint64 TimeFromAnswer(const QByteArray& answer, const QByteArray& request, qint64 sentMs, qint64 receivedMs,
                      qint64 notBeforeMs) {
    if (!AnswersRequest(answer, request)) throw AppError(QStringLiteral("SNTP answer does not match the request"));
    CheckHeader(answer);
    const quint64 transmitRaw = RawTimestamp(answer, kTransmitOffset);
    if (transmitRaw == 0) throw AppError(QStringLiteral("SNTP answer without a time"));
    const qint64 serverReceived = UnixMsOf(RawTimestamp(answer, kReceiveOffset));
    const qint64 serverSent = UnixMsOf(transmitRaw);
    // Averaging both directions cancels the travel time when it is equal each way. With sent 1000,
    // server received 5100, server sent 5110 and received 1210, the offset is (4100 + 3900) / 2 =
    // 4000 and the time 5210.
    const qint64 offset = ((serverReceived - sentMs) + (serverSent - receivedMs)) / 2;
    const qint64 time = receivedMs + offset;
    if (time < notBeforeMs)
        throw AppError(QStringLiteral("SNTP time %1 is before this program was built")
                           .arg(QDateTime::fromMSecsSinceEpoch(time, Qt::UTC).toString(Qt::ISODate)));
    return time;
}

qint64 BuildDateMs() {
    // __DATE__ is "Mmm dd yyyy" in English whatever the locale.
    static const QStringList kMonths = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                        QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                        QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                        QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    // __DATE__ pads a day below 10 with a second space; simplified() folds it, so the split still
    // yields month, day and year.
    const QStringList parts = QString::fromLatin1(__DATE__).simplified().split(u' ');
    const QDate date(parts.value(2).toInt(), static_cast<int>(kMonths.indexOf(parts.value(0))) + 1,
                     parts.value(1).toInt());
    return QDateTime(date, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
}

Server ParseServer(const QString& text) {
    const QString trimmed = text.trimmed();
    // "::1" has two colons and stays whole with kPort; "host:1123" is split into host and port
    // 1123.
    const qsizetype colon = trimmed.lastIndexOf(u':');
    // One colon: host and port; more (an IPv6 address) or none: the host alone.
    if (colon > 0 && trimmed.count(u':') == 1) {
        bool ok = false;
        const int port = trimmed.mid(colon + 1).toInt(&ok);
        if (ok && port > 0 && port < 65536) return {trimmed.left(colon), port};
    }
    return {trimmed, kPort};
}

qint64 QueryTime(const Server& server, int timeoutMs, const NowFunction& now) {
    const NowFunction clock = now ? now : [] { return QDateTime::currentMSecsSinceEpoch(); };
    if (server.host.isEmpty()) throw AppError(QStringLiteral("no time server"));
    const qint64 sent = clock();
    const QByteArray request = Request(sent, QRandomGenerator::system()->generate());
    std::string error;
    const std::optional<std::string> answer = platform::UdpExchange(
        server.host.toStdString(), server.port, request.toStdString(), timeoutMs,
        [&request](const std::string& datagram) {
            return AnswersRequest(QByteArray::fromStdString(datagram), request);
        },
        &error);
    const qint64 received = clock();
    if (!answer) throw AppError(QString::fromStdString(error));
    return TimeFromAnswer(QByteArray::fromStdString(*answer), request, sent, received, BuildDateMs());
}

}  // namespace Sntp
