/*
 * Checks the SNTP client's packet code with no network and no real clock. Fixed send and server
 * times produce a request and a hand-built 48-byte answer, which is parsed with a chosen receive
 * time and lower bound. One valid answer is the base, and each row of the refusal table spoils a
 * single field of it, so a failure points at one rule. The last test reads host and port from the
 * server setting.
 */
#include <gtest/gtest.h>

#include <QtEndian>

#include "base/AppError.h"
#include "support/QtPrinters.h"
#include "system/SntpClient.h"

namespace {

constexpr qint64 kNtpToUnixSeconds = 2208988800LL;

// Writes an NTP stamp: 32 bits of seconds since 1900, then 32 bits of binary fraction, both
// big-endian. 250 ms becomes (250 << 32) / 1000 = 0x40000000. unixMs must not be negative, or the
// remainder would turn into a huge unsigned number.
void PutStamp(QByteArray& packet, int offset, qint64 unixMs) {
    const quint64 seconds = static_cast<quint64>(unixMs / 1000 + kNtpToUnixSeconds);
    const quint64 fraction = (static_cast<quint64>(unixMs % 1000) << 32) / 1000;
    qToBigEndian(static_cast<quint32>(seconds), packet.data() + offset);
    qToBigEndian(static_cast<quint32>(fraction), packet.data() + offset + 4);
}

constexpr qint64 kSent = 1781500000000LL;    // 2026-06-15
constexpr qint64 kServer = 1781503600250LL;  // one hour and 250 ms ahead
const QByteArray kRequest = Sntp::Request(kSent, 0x5EED1234);

// A server's answer to the request: its clock read serverMs on receipt and on sending.
struct Answer {
    qint64 serverMs = kServer;
    int first = 0x24;  // leap 0, version 4, mode 4
    int stratum = 2;
    quint32 rootDelay = 0x00000800;       // 16.16 seconds: 31 ms
    quint32 rootDispersion = 0x00000400;  // 16 ms
    QByteArray request = kRequest;

    QByteArray Bytes() const {
        QByteArray packet(48, '\0');
        packet[0] = static_cast<char>(first);
        packet[1] = static_cast<char>(stratum);
        qToBigEndian(rootDelay, packet.data() + 4);
        qToBigEndian(rootDispersion, packet.data() + 8);
        // The client's transmit stamp (bytes 40 to 47) returns as the originate stamp (bytes 24 to
        // 31); this echo ties an answer to its request.
        packet.replace(24, 8, request.mid(40, 8));
        PutStamp(packet, 32, serverMs);
        PutStamp(packet, 40, serverMs);
        return packet;
    }
};

qint64 TimeOf(const Answer& answer, qint64 receivedMs, qint64 notBefore = 0) {
    return Sntp::TimeFromAnswer(answer.Bytes(), kRequest, kSent, receivedMs, notBefore);
}

TEST(SntpPacket, RequestIsAVersion4ClientPacketWithTheSendSecondsAndRandomBits) {
    ASSERT_EQ(kRequest.size(), 48);
    EXPECT_EQ(static_cast<unsigned char>(kRequest[0]), 0x23);  // LI 0, VN 4, mode 3
    EXPECT_EQ(qFromBigEndian<quint32>(kRequest.constData() + 40), quint32(kSent / 1000 + kNtpToUnixSeconds));
    EXPECT_EQ(qFromBigEndian<quint32>(kRequest.constData() + 44), 0x5EED1234u);
}

// For receipt at kSent + 200 the offset is (3600250 + 3600050) / 2 = 3600150 ms; added to the
// receive time it gives kServer + 100.
TEST(SntpPacket, TheServerTimeIsCorrectedByHalfTheRoundTrip) {
    // 200 ms there and back; the server stamped its time in the middle.
    EXPECT_NEAR(TimeOf(Answer{}, kSent + 200), kServer + 100, 1);
    // A clock that is behind: the offset is negative, the result the same.
    EXPECT_NEAR(TimeOf(Answer{.serverMs = kSent - 5000}, kSent), kSent - 5000, 1);
}

TEST(SntpPacket, OnlyTheDatagramEchoingTheRequestAnswersIt) {
    EXPECT_TRUE(Sntp::AnswersRequest(Answer{}.Bytes(), kRequest));
    // The same second, other random bits: what a forger who did not see the request sends.
    EXPECT_FALSE(Sntp::AnswersRequest(Answer{.request = Sntp::Request(kSent, 0x5EED1235)}.Bytes(), kRequest));
    // One byte short, but the echo is still intact, so the length alone must refuse it.
    EXPECT_FALSE(Sntp::AnswersRequest(Answer{}.Bytes().left(47), kRequest));
}

TEST(SntpPacket, AnswersThatMustNotSetTheClockAreRefused) {
    const struct {
        const char* what;
        Answer answer;
    } cases[] = {
        {"a client packet (mode 3)", {.first = 0x23}},
        {"a broadcast (mode 5)", {.first = 0x25}},
        {"kiss-o'-death (stratum 0)", {.stratum = 0}},
        {"unsynchronised (stratum 16)", {.stratum = 16}},
        {"stratum 255", {.stratum = 255}},
        {"leap indicator 3", {.first = 0xE4}},
        {"root delay of 2.1 s", {.rootDelay = 0x00021999}},
        {"root dispersion of 1.01 s", {.rootDispersion = 0x00010290}},
        {"an answer to another request", {.request = Sntp::Request(kSent - 1000, 0x5EED1234)}},
    };
    for (const auto& c : cases) EXPECT_THROW(TimeOf(c.answer, kSent + 10), AppError) << c.what;
    // Bytes stamps receipt and sending alike, so the transmit stamp alone is zeroed by hand here.
    QByteArray noTime = Answer{}.Bytes();
    noTime.replace(40, 8, QByteArray(8, '\0'));
    EXPECT_THROW(Sntp::TimeFromAnswer(noTime, kRequest, kSent, kSent + 10, 0), AppError) << "no time";
    // With no round trip the time is kServer, 1000 ms under the lower bound.
    EXPECT_THROW(TimeOf(Answer{}, kSent, kServer + 1000), AppError) << "before the build date";
    // Half of the 1 s delay plus the 0.5 s dispersion is exactly 1 s, which still passes.
    EXPECT_NO_THROW(TimeOf(Answer{.rootDelay = 0x00010000, .rootDispersion = 0x00008000}, kSent)) << "1 s exactly";
}

TEST(SntpPacket, TimesAfter2036ReadInTheNextEra) {
    const qint64 in2040 = 2208988800000LL + 100000000000LL;  // past the 32-bit seconds of era 0
    // On the wire the seconds wrap: 2308988800 + 2208988800 - 4294967296 = 223010304. Reading them
    // in the wrong era would miss by about 136 years, far beyond the tolerance below.
    const QByteArray request = Sntp::Request(in2040, 7);
    Answer answer{.serverMs = in2040, .request = request};
    EXPECT_NEAR(Sntp::TimeFromAnswer(answer.Bytes(), request, in2040, in2040, 0), in2040, 1000);
}

TEST(SntpPacket, TheBuildDateIsADayOfThisCentury) {
    const qint64 built = Sntp::BuildDateMs();
    EXPECT_GT(built, 1767225600000LL);  // 2026-01-01
    EXPECT_EQ(built % 86400000, 0);
}

// Text without a numeric port stays whole as the host and gets port 123. A bare "::1" must not be
// split at its last colon into host ":" and port 1.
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
