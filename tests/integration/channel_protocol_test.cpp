// The channel's messages: what the service takes, and what makes it close a connection,
// through the real socket.
#include <QtEndian>
#include <functional>

#include <gtest/gtest.h>

#include "channel/ChannelFrames.h"
#include "channel/ChannelMessages.h"
#include "channel/ChannelServer.h"
#include "support/ChannelPeers.h"

namespace {

// Builds channel frames by hand, a four-byte big-endian length followed by JSON text, so the tests
// can also send what EncodeFrame would not produce. The first test feeds such bytes straight to a
// FrameReader. The fixture tests send them over a socket to a ChannelServer whose requests end in
// a recording handler. There the order matters: a window says hello and reads the welcome before
// it sends requests. A refusal ends the connection, whereas a request answered with a failure
// leaves it open.
QByteArray Length(quint32 length) {
    QByteArray bytes(4, '\0');
    qToBigEndian(length, bytes.data());
    return bytes;
}

// The prefix counts the body only, not its own four bytes. The body is not checked, which lets the
// cases wrap text that is no JSON at all.
QByteArray RawFrame(const QByteArray& body) { return Length(static_cast<quint32>(body.size())) + body; }

// A frame whose JSON text is exactly `size` bytes long.
QByteArray FrameOfSize(qsizetype size) {
    // The head is 29 bytes and the closing quote and brace are 2, so a size of 100 gets 69 pad
    // characters. The frame is then 104 bytes long with its prefix. A size below 31 would leave no
    // valid pad count.
    const QByteArray head = "{\"kind\":\"hello\",\"v\":1,\"pad\":\"";
    return RawFrame(head + QByteArray(size - head.size() - 2, 'x') + "\"}");
}

TEST(ChannelFrames, AreTakenWholeUpToTheLimit) {
    struct Case {
        const char* what;
        QByteArray bytes;
        int frames;   // taken before the end (or the break)
        bool broken;  // the stream cannot go on
    };
    const QByteArray hello = EncodeFrame(ChannelMessage(ChannelKind::kHello));
    // An oversized length must break the stream before its body arrives: the 0xFFFFFFFF case
    // supplies only two bytes after it. Three bytes of a hello do not even complete the length, so
    // that reader simply waits. In the last case the good frame ahead of the bad one is still
    // handed out.
    const Case cases[] = {
        {"two frames at once", hello + hello, 2, false},
        {"a frame in pieces", hello.left(3), 0, false},
        {"exactly the limit", FrameOfSize(kMaxFrameBytes), 1, false},
        {"one byte more than the limit", FrameOfSize(kMaxFrameBytes + 1), 0, true},
        {"a length no frame has", Length(0xFFFFFFFFu) + "{}", 0, true},
        {"not JSON", RawFrame("hello?"), 0, true},
        {"JSON but no object", hello + RawFrame("[1,2]"), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameReader reader;
        // Byte by byte for the small ones: a frame is found whatever the reads' sizes.
        if (c.bytes.size() < 1000) {
            for (char byte : c.bytes) reader.Append(&byte, 1);
        } else {
            reader.Append(c.bytes.constData(), c.bytes.size());
        }
        int frames = 0;
        QJsonObject message;
        QString error;
        // Declared outside the loop because the result that ended it is needed afterwards: either
        // more bytes are wanted or the stream is broken.
        FrameReader::Result result;
        while ((result = reader.Next(message, error)) == FrameReader::Result::Frame) ++frames;
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(result == FrameReader::Result::Broken, c.broken) << error.toStdString();
        if (c.broken) {
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

class ChannelProtocolTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto listener = platform::ListenOnChannel(place_.Address(), {}, error);
        ASSERT_TRUE(listener) << error;
        server_ = std::make_unique<ChannelServer>(std::move(listener), requests_, [](const QString&) {});
    }

    ChannelPlace place_;
    RecordingRequests requests_;
    // Declared last and so destroyed first: the server works with requests_, which must outlive
    // it.
    std::unique_ptr<ChannelServer> server_;
};

// Gives an absent message a readable name, so a failed comparison prints "(nothing)" instead of
// reading an empty optional.
QString KindOf(const std::optional<QJsonObject>& message) {
    return message ? message->value(QStringLiteral("kind")).toString() : QStringLiteral("(nothing)");
}

// Each is answered with one refusal saying why, and the connection is closed.
TEST_F(ChannelProtocolTest, WhatItDoesNotKnowIsRefusedAndClosed) {
    struct Case {
        const char* what;
        bool helloFirst;
        QByteArray bytes;
        QString refusalPart;
    };
    QJsonObject otherVersion = ChannelMessage(ChannelKind::kHello);
    otherVersion.insert(QStringLiteral("v"), 99);
    // The first case announces one byte too many but sends only 64, so the refusal must come from
    // the length alone. A hello without a version is refused as version -1. The last two cases
    // greet first, to show that a welcomed window is held to the same rules.
    const Case cases[] = {
        {"a frame longer than the limit", false, Length(kMaxFrameBytes + 1) + QByteArray(64, 'x'),
         QStringLiteral("longer than the limit")},
        {"garbage", false, RawFrame("\x01\x02garbage"), QStringLiteral("not a JSON object")},
        {"another version", false, EncodeFrame(otherVersion), VersionRefusalText(99)},
        {"no version at all", false, RawFrame("{\"kind\":\"hello\"}"), VersionRefusalText(-1)},
        {"a request before the hello", false,
         EncodeFrame(ChannelMessage(ChannelKind::kRequest, {{QStringLiteral("id"), 1}})), QStringLiteral("问候")},
        {"an unknown kind", true, EncodeFrame(ChannelMessage(QStringLiteral("dance"))),
         QStringLiteral("服务不认识此消息：dance")},
        {"a garbled frame after the hello", true, RawFrame("{\"v\":1,"), QStringLiteral("not a JSON object")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh connection for each case, since the one before it was closed by its refusal.
        RawWindow window(place_.Address());
        ASSERT_TRUE(window.Connected()) << window.ConnectError();
        if (c.helloFirst) {
            window.SendHello();
            ASSERT_EQ(KindOf(window.Next()), ChannelKind::kWelcome);
        }
        window.SendBytes(c.bytes);
        const std::optional<QJsonObject> answer = window.NextOfKind(ChannelKind::kRefused);
        ASSERT_TRUE(answer);
        const QString text = answer->value(QStringLiteral("text")).toString();
        EXPECT_TRUE(text.contains(c.refusalPart)) << text.toStdString();
        EXPECT_TRUE(window.WaitClosed());
    }
    // Checked after all the cases: even the well-formed request sent before the hello did not get
    // through to the handler.
    EXPECT_TRUE(requests_.Received().isEmpty());
    EXPECT_TRUE(RawWindow(place_.Address()).Connected());  // the server goes on
}

TEST_F(ChannelProtocolTest, RequestsAreAnsweredByIdAndUnknownOnesToo) {
    RawWindow window(place_.Address());
    window.SendHello();
    ASSERT_EQ(KindOf(window.Next()), ChannelKind::kWelcome);
    // Set before sending, because the server may handle the request as soon as it arrives.
    requests_.answer = {false, QStringLiteral("服务不认识此请求：fly"), {{QStringLiteral("extra"), 5}}};
    window.Send(ChannelMessage(ChannelKind::kRequest,
                               {{QStringLiteral("id"), 41}, {QStringLiteral("name"), QStringLiteral("fly")}}));
    const std::optional<QJsonObject> answer = window.NextOfKind(ChannelKind::kAnswer);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value(QStringLiteral("id")).toInt(), 41);
    // The extra field has to survive the trip beside the verdict and the text, so 5 is looked for
    // in the decoded fields.
    const ChannelAnswer read = AnswerOf(*answer);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.text, QStringLiteral("服务不认识此请求：fly"));
    EXPECT_EQ(read.fields.value(QStringLiteral("extra")).toInt(), 5);
    ASSERT_EQ(requests_.Received().size(), 1);
    EXPECT_EQ(requests_.Received().first().first, QStringLiteral("fly"));
    // A refused request is no broken window: the next one is answered on the same connection.
    requests_.answer = {true, QString(), {}};
    window.Send(ChannelMessage(ChannelKind::kRequest,
                               {{QStringLiteral("id"), 42}, {QStringLiteral("name"), QStringLiteral("switch")}}));
    const std::optional<QJsonObject> next = window.NextOfKind(ChannelKind::kAnswer);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->value(QStringLiteral("id")).toInt(), 42);
    EXPECT_TRUE(AnswerOf(*next).ok);
}

}  // namespace
