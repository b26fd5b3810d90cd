#include "system/SntpClient.h"

#include <QDateTime>
#include <QtEndian>
#include <optional>
#include <string>

#include "base/AppError.h"
#include "platform/udp_exchange.h"

namespace Sntp {
namespace {

constexpr int kPacketSize = 48;
constexpr qint64 kNtpToUnixSeconds = 2208988800LL;  // 1900-01-01 to 1970-01-01
constexpr int kOriginateOffset = 24;
constexpr int kReceiveOffset = 32;
constexpr int kTransmitOffset = 40;

void PutTimestamp(QByteArray& packet, int offset, qint64 unixMs) {
    const quint64 seconds = static_cast<quint64>(unixMs / 1000 + kNtpToUnixSeconds);
    const quint64 fraction = (static_cast<quint64>(unixMs % 1000) << 32) / 1000;
    qToBigEndian(static_cast<quint32>(seconds), packet.data() + offset);
    qToBigEndian(static_cast<quint32>(fraction), packet.data() + offset + 4);
}

quint64 RawTimestamp(const QByteArray& packet, int offset) { return qFromBigEndian<quint64>(packet.constData() + offset); }

// Seconds below 2^31 belong to the era that starts in 2036.
qint64 UnixMsOf(quint64 raw) {
    qint64 seconds = static_cast<qint64>(raw >> 32);
    if (seconds < 0x80000000LL) seconds += 0x100000000LL;
    const qint64 millis = static_cast<qint64>(((raw & 0xFFFFFFFFULL) * 1000) >> 32);
    return (seconds - kNtpToUnixSeconds) * 1000 + millis;
}

void CheckHeader(const QByteArray& answer) {
    if (answer.size() < kPacketSize) throw AppError(QStringLiteral("SNTP answer too short"));
    const auto first = static_cast<unsigned char>(answer.at(0));
    const int leap = first >> 6;
    const int mode = first & 0x7;
    const int stratum = static_cast<unsigned char>(answer.at(1));
    if (mode != 4 && mode != 5) throw AppError(QStringLiteral("SNTP answer not from a server (mode %1)").arg(mode));
    if (stratum == 0) throw AppError(QStringLiteral("SNTP server refused (kiss-o'-death)"));
    if (leap == 3) throw AppError(QStringLiteral("SNTP server clock not synchronised"));
}

}  // namespace

QByteArray Request(qint64 sentMs) {
    QByteArray packet(kPacketSize, '\0');
    packet[0] = static_cast<char>((0 << 6) | (4 << 3) | 3);  // no leap warning, version 4, client
    PutTimestamp(packet, kTransmitOffset, sentMs);
    return packet;
}

qint64 TimeFromAnswer(const QByteArray& answer, qint64 sentMs, qint64 receivedMs) {
    CheckHeader(answer);
    // An answer to some other request (or a forged one) does not echo our send time.
    if (RawTimestamp(answer, kOriginateOffset) != RawTimestamp(Request(sentMs), kTransmitOffset))
        throw AppError(QStringLiteral("SNTP answer does not match the request"));
    const quint64 transmitRaw = RawTimestamp(answer, kTransmitOffset);
    if (transmitRaw == 0) throw AppError(QStringLiteral("SNTP answer without a time"));
    const qint64 serverReceived = UnixMsOf(RawTimestamp(answer, kReceiveOffset));
    const qint64 serverSent = UnixMsOf(transmitRaw);
    const qint64 offset = ((serverReceived - sentMs) + (serverSent - receivedMs)) / 2;
    return receivedMs + offset;
}

Server ParseServer(const QString& text) {
    const QString trimmed = text.trimmed();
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
    std::string error;
    const std::optional<std::string> answer = platform::UdpExchange(
        server.host.toStdString(), server.port, Request(sent).toStdString(), timeoutMs, &error);
    const qint64 received = clock();
    if (!answer) throw AppError(QString::fromStdString(error));
    return TimeFromAnswer(QByteArray::fromStdString(*answer), sent, received);
}

}  // namespace Sntp
