#include <gtest/gtest.h>

#include <QtEndian>

#include "base/AppError.h"
#include "support/QtPrinters.h"
#include "system/SntpClient.h"

namespace {

constexpr qint64 kNtpToUnixSeconds = 2208988800LL;

void PutStamp(QByteArray& packet, int offset, qint64 unixMs) {
    const quint64 seconds = static_cast<quint64>(unixMs / 1000 + kNtpToUnixSeconds);
    const quint64 fraction = (static_cast<quint64>(unixMs % 1000) << 32) / 1000;
    qToBigEndian(static_cast<quint32>(seconds), packet.data() + offset);
    qToBigEndian(static_cast<quint32>(fraction), packet.data() + offset + 4);
}

// A server's answer to the request sent at sentMs: its clock read serverMs on receipt and on
// sending.
QByteArray Answer(qint64 sentMs, qint64 serverMs, int first = 0x24, int stratum = 2) {
    QByteArray packet(48, '\0');
    packet[0] = static_cast<char>(first);
    packet[1] = static_cast<char>(stratum);
    packet.replace(24, 8, Sntp::Request(sentMs).mid(40, 8));
    PutStamp(packet, 32, serverMs);
    PutStamp(packet, 40, serverMs);
    return packet;
}

constexpr qint64 kSent = 1781500000000LL;  // 2026-06-15
constexpr qint64 kServer = 1781503600250LL;  // one hour and 250 ms ahead

TEST(SntpPacket, RequestIsAVersion4ClientPacketCarryingTheSendTime) {
    const QByteArray request = Sntp::Request(kSent);
    ASSERT_EQ(request.size(), 48);
    EXPECT_EQ(static_cast<unsigned char>(request[0]), 0x23);  // LI 0, VN 4, mode 3
    EXPECT_EQ(qFromBigEndian<quint32>(request.constData() + 40), quint32(kSent / 1000 + kNtpToUnixSeconds));
}

TEST(SntpPacket, TheServerTimeIsCorrectedByHalfTheRoundTrip) {
    // 200 ms there and back; the server stamped its time in the middle.
    EXPECT_NEAR(Sntp::TimeFromAnswer(Answer(kSent, kServer), kSent, kSent + 200), kServer + 100, 1);
    // A clock that is behind: the offset is negative, the result the same.
    EXPECT_NEAR(Sntp::TimeFromAnswer(Answer(kSent, kSent - 5000), kSent, kSent), kSent - 5000, 1);
}

TEST(SntpPacket, AnswersThatMustNotSetTheClockAreRefused) {
    const struct {
        const char* what;
        QByteArray answer;
    } cases[] = {
        {"too short", Answer(kSent, kServer).left(47)},
        {"a client packet", Answer(kSent, kServer, 0x23)},
        {"kiss-o'-death", Answer(kSent, kServer, 0x24, 0)},
        {"not synchronised", Answer(kSent, kServer, 0xE4)},
        {"an answer to another request", Answer(kSent - 1000, kServer)},
        {"no time", Answer(kSent, 0).replace(40, 8, QByteArray(8, '\0'))},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(Sntp::TimeFromAnswer(c.answer, kSent, kSent + 10), AppError) << c.what;
    }
}

TEST(SntpPacket, TimesAfter2036ReadInTheNextEra) {
    const qint64 in2040 = 2208988800000LL + 100000000000LL;  // past the 32-bit seconds of era 0
    EXPECT_NEAR(Sntp::TimeFromAnswer(Answer(in2040, in2040), in2040, in2040), in2040, 1);
}

TEST(SntpServerSetting, HostWithOrWithoutPort) {
    const struct {
        const char* text;
        const char* host;
        int port;
    } cases[] = {
        {"ntp.aliyun.com", "ntp.aliyun.com", 123},
        {" 127.0.0.1:40123 ", "127.0.0.1", 40123},
        {"host:notaport", "host:notaport", 123},
        {"::1", "::1", 123},
    };
    for (const auto& c : cases) {
        const Sntp::Server server = Sntp::ParseServer(QString::fromUtf8(c.text));
        EXPECT_EQ(server.host, QString::fromUtf8(c.host)) << c.text;
        EXPECT_EQ(server.port, c.port) << c.text;
    }
}

}  // namespace
