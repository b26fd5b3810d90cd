// The FTP client when things go wrong: lost connections, refusals, names that must not be
// sent, and a stop from another thread in the middle of a transfer.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <thread>

#include "net/FtpClient.h"
#include "support/ByteFiles.h"
#include "support/FaultFtpPeer.h"
#include "support/FtpServerFixture.h"
#include "support/QtPrinters.h"

namespace {

void ConnectTo(FtpClient& client, const FtpServerFixture& server) {
    client.Connect(server.Host(), server.Port(), server.User(), server.Password());
}

// Gives Append a remote file of zero bytes to start from, so what a test finds there afterwards
// came from the APPE alone. The buffer has to be open before Store can read it.
void StoreEmpty(FtpClient& client, const QString& name) {
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    client.Store(name, empty);
}

// Runs the call and returns the socket error it throws (or fails the test).
FtpSocketError ExpectSocketError(const std::function<void()>& call) {
    // The socket error is caught by value type first, so any other std::exception lands in the
    // second handler. That handler records its failure and falls through, so a wrong type is
    // reported twice.
    try {
        call();
    } catch (const FtpSocketError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Socket Error # %1\r\n").arg(e.ErrorNumber())))
            << e.Message().toStdString();
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "expected a socket error, got: " << e.what();
    }
    // ADD_FAILURE is used because the fatal assertions return without a value and do not compile
    // here; the caller goes on with a placeholder error of number 0.
    ADD_FAILURE() << "expected a socket error, nothing was thrown";
    return FtpSocketError(0, QString());
}

// An upload source without end (up to 1 GiB), so only an abort can end the transfer soon.
class EndlessSource : public QIODevice {
public:
    EndlessSource() { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 served = 0;

protected:
    qint64 readData(char* data, qint64 max) override {
        // Serves what is asked until the total reaches 1 GiB: with 1,073,741,000 bytes served, a
        // request for 4096 gets the last 824, and the next gets 0.
        const qint64 n = qMin<qint64>(max, (qint64(1) << 30) - served);
        std::fill_n(data, n, 'x');
        served += n;
        return n;
    }
    // QIODevice leaves writeData pure virtual, so it must exist even for a read-only source; -1
    // reports an error.
    qint64 writeData(const char*, qint64) override { return -1; }
};

// The server cuts the data connection after 300,000 of the 1,048,576 bytes. The client must report
// a lost line, drop its session, and leave on the server exactly the part that arrived.
TEST(FtpClientFailureTest, ConnectionDroppedDuringAppendIsASocketError) {
    FtpServerFixture server(FtpServerOptions().DropAppeAfter(300'000));
    QTemporaryDir local;
    const QString part = local.filePath(QStringLiteral("T_BlockList0"));
    ASSERT_TRUE(WriteFileBytes(part, PatternBytes(1'048'576)));
    FtpClient client;
    ConnectTo(client, server);
    StoreEmpty(client, QStringLiteral("a.jpg"));

    ExpectSocketError([&] { client.Append(QStringLiteral("a.jpg"), part); });
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(ReadFileBytes(server.PathOf(QStringLiteral("a.jpg"))), PatternBytes(1'048'576).left(300'000));
    // The client does not reconnect by itself: a command after the loss fails until Connect is
    // called again.
    EXPECT_THROW(client.Size(QStringLiteral("a.jpg")), AppError);
}

// A refusal differs from a lost line: it arrives as FtpReplyError with the server's own reply, and
// the control connection stays usable for the next command.
TEST(FtpClientFailureTest, RefusedAppendThrowsTheServersReplyAndKeepsTheSession) {
    FtpServerFixture server(FtpServerOptions().RefuseAppe());
    FtpClient client;
    ConnectTo(client, server);
    StoreEmpty(client, QStringLiteral("a.jpg"));
    QBuffer part;
    // setData has no effect on an open QBuffer, so the bytes must be set before open.
    part.setData(PatternBytes(1000));
    part.open(QIODevice::ReadOnly);
    try {
        client.Append(QStringLiteral("a.jpg"), part);
        FAIL() << "refused APPE succeeded";
    } catch (const FtpReplyError& e) {
        // The message is the reply's text without its code but with its line ending; the 550 is
        // read from Reply().
        EXPECT_EQ(e.Message(), QStringLiteral("Permission denied.\r\n"));
        EXPECT_EQ(e.Reply().code, 550);
    }
    EXPECT_TRUE(client.IsConnected());
    // Size 0 shows two things at once: the session still answers, and none of the 1000 bytes were
    // appended.
    EXPECT_EQ(client.Size(QStringLiteral("a.jpg")), 0);
}

TEST(FtpClientFailureTest, StoppedServerAndClosedPortAreSocketErrors) {
    FtpServerFixture server;
    // Kept before Stop, because the second half connects to this same port once nothing listens
    // there.
    const int port = server.Port();
    FtpClient client;
    ConnectTo(client, server);
    server.Stop();
    ExpectSocketError([&] { client.List(); });
    EXPECT_FALSE(client.IsConnected());

    // The connection is refused before any login could take place, so the user name and password
    // given here play no part.
    const FtpSocketError refused = ExpectSocketError(
        [&] { client.Connect(QStringLiteral("127.0.0.1"), port, QStringLiteral("tester"), QStringLiteral("secret")); });
    EXPECT_FALSE(client.IsConnected());
#ifdef ECONNREFUSED
    // The error number is the system's errno value, hence the check only where that macro exists.
    EXPECT_EQ(refused.ErrorNumber(), ECONNREFUSED);
#endif
}

TEST(FtpClientFailureTest, NamesThatCouldBreakTheControlConnectionNeverReachTheServer) {
    FtpServerFixture server;
    QTemporaryDir local;
    const QString localFile = local.filePath(QStringLiteral("x.jpg"));
    // The local file really exists, so a throw from Store or Append below cannot come from a
    // missing source.
    ASSERT_TRUE(WriteFileBytes(localFile, "x"));
    FtpClient client;
    ConnectTo(client, server);
    // Counted after the login, so that the commands of the login itself are left out of the
    // comparison at the end.
    const qsizetype before = server.Commands().size();

    // A CR or LF would end the command line early and let the rest run as a command of its own:
    // the first name would delete b.jpg. The others hold a path separator, a NUL or nothing at
    // all.
    const QString badNames[] = {QStringLiteral("a.jpg\r\nDELE b.jpg"),
                                QStringLiteral("a\nb.jpg"),
                                QStringLiteral("a\rb.jpg"),
                                QStringLiteral("../a.jpg"),
                                QStringLiteral("sub\\a.jpg"),
                                QStringLiteral("a") + QChar(u'\0') + QStringLiteral(".jpg"),
                                QString()};
    for (const QString& name : badNames) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(client.Store(name, localFile), AppError);
        EXPECT_THROW(client.Append(name, localFile), AppError);
        EXPECT_THROW(client.Size(name), AppError);
        EXPECT_THROW(client.Retrieve(name, local.filePath(QStringLiteral("y.jpg"))), AppError);
    }
    EXPECT_THROW(client.ChangeDir(QStringLiteral("pics\r\nRMD pics")), AppError);
    EXPECT_THROW(client.MakeDir(QStringLiteral("pics\nRMD pics")), AppError);
    EXPECT_THROW(client.SendCommand(QStringLiteral("NOOP\r\nDELE x.jpg")), AppError);

    // One valid command closes the test: had any refused name been sent, it would stand before
    // this NOOP in the server's list.
    client.SendCommand(QStringLiteral("NOOP"));
    EXPECT_EQ(server.Commands().mid(before), QStringList{QStringLiteral("NOOP")});
    EXPECT_FALSE(QFile::exists(local.filePath(QStringLiteral("y.jpg"))));
}

TEST(FtpClientFailureTest, DisconnectRequestedFromAnotherThreadStopsARunningTransfer) {
    FtpServerFixture server;
    FtpClient client;
    std::atomic<bool> transferring{false};
    client.SetWorkCallback([&](const FtpWorkEvent& e) {
        // Waits for bytes to have moved, so the stop falls inside the transfer and not in the
        // connect or the login. Returning true lets the work go on.
        if (e.kind == FtpWorkEvent::Kind::Progress && e.bytes > 0) transferring.store(true);
        return true;
    });
    ConnectTo(client, server);
    // The stop thread only raises the flag; the transferring thread notices and disconnects.
    std::thread stopper([&] {
        while (!transferring.load()) std::this_thread::yield();
        client.RequestDisconnect();
    });
    EndlessSource source;
    const FtpSocketError error = ExpectSocketError([&] { client.Store(QStringLiteral("big.bin"), source); });
    // Joined before the checks, since the thread holds references to the client and the flag, and
    // destroying a joinable std::thread ends the program.
    stopper.join();
    EXPECT_EQ(error.ErrorNumber(), FtpSocketErrors::kAborted);
    // Less than 1 GiB served proves that the request ended the transfer and not the source running
    // dry.
    EXPECT_LT(source.served, qint64(1) << 30);
    EXPECT_FALSE(client.IsConnected());
    ExpectSocketError([&] { client.List(); });  // until the next Connect

    // A new Connect clears the stop request, so the same client object can be used again.
    ConnectTo(client, server);
    EXPECT_NO_THROW(client.List());
}

TEST(FtpClientFailureTest, WorkCallbackReturningFalseAbortsLikeADisconnect) {
    FtpServerFixture server;
    FtpClient client;
    // False is returned only once bytes have moved, so the connect and login pass and the abort
    // hits the running upload, with no second thread involved.
    client.SetWorkCallback(
        [](const FtpWorkEvent& e) { return !(e.kind == FtpWorkEvent::Kind::Progress && e.bytes > 0); });
    ConnectTo(client, server);
    EndlessSource source;
    EXPECT_EQ(ExpectSocketError([&] { client.Store(QStringLiteral("big.bin"), source); }).ErrorNumber(),
              FtpSocketErrors::kAborted);
    EXPECT_FALSE(client.IsConnected());
}

}  // namespace

namespace {

// The file grew between the look-up's SIZE and the download (the business application was
// still writing it): curl learns the new size and would follow the server to its end; the
// download stops once it is past the size the look-up read, nothing replaces the local
// file, and the login goes on.
TEST(FtpClientFailureTest, DownloadGoingPastItsExpectedSizeIsStoppedThere) {
    constexpr qint64 kSize = 100'000;
    constexpr qint64 kGrowth = 256 * 1'048'576;
    // The server sends 256 MiB beyond the file's 100,000 bytes, far more than could pass unnoticed
    // before the client stops.
    FaultFtpPeer peer(FtpServerOptions().RetrExtra(kGrowth));
    ASSERT_TRUE(WriteFileBytes(peer.PathOf(QStringLiteral("a.jpg")), PatternBytes(kSize)));
    QTemporaryDir local;
    const QString target = local.filePath(QStringLiteral("a.jpg"));
    FtpClient client;
    qint64 mostBytes = 0;
    client.SetWorkCallback([&](const FtpWorkEvent& event) {
        mostBytes = qMax(mostBytes, event.bytes);
        return true;
    });
    client.Connect(peer.Host(), peer.Port(), peer.User(), peer.Password());
    const std::optional<qint64> size = client.Size(QStringLiteral("a.jpg"));
    // Fatal on purpose: the optional is dereferenced below as the expected size.
    ASSERT_EQ(size, kSize);
    // The SIZE asked during the download is answered with 268,535,456, as if the file had grown
    // since the look-up. The real file stays at 100,000 bytes, which the last check reads again.
    peer.ReplyAt(QStringLiteral("SIZE"), 1, QStringLiteral("213 %1").arg(kSize + kGrowth));

    try {
        client.Retrieve(QStringLiteral("a.jpg"), target, *size);
        ADD_FAILURE() << "a download past its size was taken";
    } catch (const FtpIncompleteDownload& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("（%1字节）").arg(kSize))) << e.Message().toStdString();
    }
    // Data comes in blocks, so the stop may fall a little past the limit; up to 1 MiB over is
    // accepted out of the 256 offered.
    EXPECT_LT(mostBytes, kSize + 1'048'576);
    EXPECT_FALSE(QFile::exists(target));
    // Hidden files are listed too, so a partial download left under another name would also show.
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(client.Size(QStringLiteral("a.jpg")), kSize);
}

// A server answering with line after line: a reply keeps its first lines and its closing
// line, and a refusal's message quotes about 1 KB of it, however much the server sent.
TEST(FtpClientFailureTest, LongRepliesAreKeptShortAndQuotedShorter) {
    constexpr int kLines = 1000;
    FtpServerFixture server(FtpServerOptions().LongReplies(kLines));
    FtpClient client;
    ConnectTo(client, server);

    const FtpReply help = client.SendCommand(QStringLiteral("HELP"));
    EXPECT_EQ(help.code, 214);
    EXPECT_EQ(help.lines.size(), FtpReplyLog::kMaxLinesPerReply);
    EXPECT_EQ(help.lines.first(), QStringLiteral("214-Help line 0"));
    // The closing line is the last of all that the server sent, so it must be kept even though the
    // lines before it were cut off at the limit.
    EXPECT_EQ(help.lines.last(), QStringLiteral("214 End of help."));

    client.MakeDir(QStringLiteral("pictures"));
    try {
        // The folder exists by now, so this second MKD draws the refusal with its long reply.
        client.MakeDir(QStringLiteral("pictures"));
        ADD_FAILURE() << "a refused MKD passed";
    } catch (const FtpReplyError& e) {
        EXPECT_EQ(e.Reply().code, 550);
        // Counted in characters: about 1 KB of quoted reply plus a little room, while the reply
        // itself has 1000 lines.
        EXPECT_LE(e.Message().size(), 1100) << e.Message().size();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("line 0."))) << e.Message().left(200).toStdString();
    }
    EXPECT_TRUE(client.IsConnected());
}

}  // namespace
