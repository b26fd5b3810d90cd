// The FTP client against a real FTP server on loopback: login, features, folders,
// listings, sizes, transfers in parts, encodings and connection reuse.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include "net/FtpClient.h"
#include "support/ByteFiles.h"
#include "support/FtpServerFixture.h"
#include "support/QtPrinters.h"

namespace {

// Shared by UploadInParts and the expected counts in FtpPartsTest, so a change moves both
// together. The last part may be shorter: 2'500'000 bytes go as 1'048'576, 1'048'576 and 402'848.
constexpr qint64 kPartSize = 1'048'576;

void ConnectTo(FtpClient& client, const FtpServerFixture& server) {
    client.Connect(server.Host(), server.Port(), server.User(), server.Password());
}

// The way the store sends a file: an empty STOR, then one APPE per 1 MiB part file.
void UploadInParts(FtpClient& client, const QString& name, const QByteArray& data, const QString& partFolder) {
    // Opened without data, this source reads zero bytes, which leaves the remote file empty before
    // the first APPE adds to it.
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    client.Store(name, empty);
    // Empty data never enters the loop, so the STOR above is then the whole upload. The index only
    // keeps the part file names distinct.
    for (qint64 offset = 0, index = 0; offset < data.size(); offset += kPartSize, ++index) {
        const QString part = partFolder + QStringLiteral("/T_BlockList%1").arg(index);
        // mid() returns just the remaining bytes for the last part. A failed ASSERT returns from
        // this helper only; the calling test runs on to its own checks.
        ASSERT_TRUE(WriteFileBytes(part, data.mid(offset, kPartSize)));
        client.Append(name, part);
    }
}

TEST(FtpClientTest, LoginReadsTheFeaturesTheServerLists) {
    for (const bool noUtf8 : {false, true}) {
        SCOPED_TRACE(noUtf8 ? "server without UTF8" : "server with UTF8");
        FtpServerFixture server(FtpServerOptions().WithoutUtf8(noUtf8));
        FtpClient client;
        ConnectTo(client, server);
        EXPECT_TRUE(client.IsConnected());
        EXPECT_EQ(client.HasFeature(QStringLiteral("UTF8")), !noUtf8);
        // Feature names are case-insensitive in FTP, so a lower-case question must find the
        // feature too.
        EXPECT_TRUE(client.HasFeature(QStringLiteral("size")));
        // A feature with a parameter stays one entry: the text is kept whole, not split at the
        // space.
        EXPECT_TRUE(client.Features().contains(QStringLiteral("REST STREAM")));

        // SendCommand hands back a refusal such as 501 as an ordinary reply, where the named
        // commands throw FtpReplyError.
        const FtpReply opts = client.SendCommand(QStringLiteral("OPTS UTF8 ON"));
        EXPECT_EQ(opts.code, noUtf8 ? 501 : 200) << opts.Raw().toStdString();
        client.Disconnect();
        EXPECT_FALSE(client.IsConnected());
    }
}

TEST(FtpClientTest, WrongPasswordThrowsTheServersReplyAndLeavesTheClientDisconnected) {
    FtpServerFixture server;
    FtpClient client;
    // EXPECT_THROW would show only the type; the catch block also checks what the exception
    // carries.
    try {
        client.Connect(server.Host(), server.Port(), server.User(), QStringLiteral("wrong"));
        FAIL() << "login with a wrong password succeeded";
    } catch (const FtpReplyError& e) {
        EXPECT_EQ(e.Reply().code, 530);
        // Message() leaves out the reply code but keeps the line end the server sent.
        EXPECT_EQ(e.Message(), QStringLiteral("Authentication failed.\r\n"));
    }
    EXPECT_FALSE(client.IsConnected());
    EXPECT_THROW(client.List(), AppError);
}

TEST(FtpClientTest, FoldersListingsAndSizes) {
    FtpServerFixture server;
    FtpClient client;
    ConnectTo(client, server);

    client.MakeDir(QStringLiteral("pics"));
    EXPECT_THROW(client.MakeDir(QStringLiteral("pics")), FtpReplyError);
    try {
        client.ChangeDir(QStringLiteral("missing"));
        FAIL() << "CWD into a missing folder succeeded";
    } catch (const FtpReplyError& e) {
        EXPECT_EQ(e.Reply().code, 550);
        EXPECT_FALSE(e.Message().isEmpty());
    }
    // A refused CWD must leave the tracked folder as it was, or later steps would work from a
    // folder the server never entered.
    EXPECT_EQ(client.CurrentDir(), QString());

    client.ChangeDir(QStringLiteral("pics"));
    EXPECT_EQ(client.CurrentDir(), QStringLiteral("pics"));
    // This server answers an empty folder with an empty listing, so List() returns no names
    // instead of throwing. The Empty550 server below behaves the other way.
    EXPECT_EQ(client.List(), QStringList());

    QBuffer data;
    data.setData(PatternBytes(12345));
    data.open(QIODevice::ReadOnly);
    client.Store(QStringLiteral("A.jpg"), data);
    EXPECT_EQ(ReadFileBytes(server.PathOf(QStringLiteral("pics/A.jpg"))), PatternBytes(12345));
    EXPECT_EQ(client.List(), QStringList{QStringLiteral("A.jpg")});
    EXPECT_EQ(client.Size(QStringLiteral("A.jpg")), 12345);

    // A missing file is a normal answer here, not an exception. The server's 550 is still readable
    // from LastReply(), checked before another command is sent.
    EXPECT_EQ(client.Size(QStringLiteral("missing.jpg")), std::nullopt);
    EXPECT_EQ(client.LastReply().code, 550);
    EXPECT_TRUE(client.IsConnected());
}

TEST(FtpClientTest, EmptyFolderAnswered550IsAReplyErrorTheCallerCanRecognise) {
    FtpServerFixture server(FtpServerOptions().Empty550());
    FtpClient client;
    ConnectTo(client, server);
    try {
        client.List();
        FAIL() << "listing of an empty folder did not fail on this server";
    } catch (const FtpReplyError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Directory not found.\r\n"));
        // Raw() is the counterpart of Message(): it keeps the code and drops the line end.
        EXPECT_EQ(e.Reply().Raw(), QStringLiteral("550 Directory not found."));
    }
    // The refusal leaves the session usable.
    client.MakeDir(QStringLiteral("pics"));
    // The new folder is itself an entry, so the listing is no longer empty and the server answers
    // it normally.
    EXPECT_EQ(client.List(), QStringList{QStringLiteral("pics")});
}

TEST(FtpClientTest, TruncatedListingKeepsTheServersFinalReply) {
    FtpServerFixture server(FtpServerOptions().MaxList(2));
    // Created out of order on purpose: the expected result is a.jpg and b.jpg, the first two by
    // name, not by creation.
    for (const char* name : {"c.jpg", "a.jpg", "b.jpg"})
        ASSERT_TRUE(WriteFileBytes(server.PathOf(QString::fromUtf8(name)), "x"));
    FtpClient client;
    ConnectTo(client, server);
    EXPECT_EQ(client.List(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
    // List() succeeds with two of three names, because the server ends with a 226. Only this final
    // reply tells a caller that names were left out.
    EXPECT_EQ(client.LastReply().Raw(), QStringLiteral("226 Output truncated to 2 matches"));
}

// The parameter is the file size in bytes; each size runs with a fresh server and client.
class FtpPartsTest : public ::testing::TestWithParam<qint64> {};

TEST_P(FtpPartsTest, EmptyStoreThenAppendedPartsGiveTheExactBytes) {
    const qint64 size = GetParam();
    FtpServerFixture server;
    QTemporaryDir parts;
    FtpClient client;
    QList<FtpWorkEvent> events;
    // Set before the login, so the exact comparison at the end also shows that login, MKD and CWD
    // report no Begin or End.
    client.SetWorkCallback([&](const FtpWorkEvent& e) {
        events.append(e);
        return true;
    });
    ConnectTo(client, server);
    client.MakeDir(QStringLiteral("pics"));
    client.ChangeDir(QStringLiteral("pics"));

    // An older, longer file of the same name is cut to zero by the empty STOR.
    ASSERT_TRUE(WriteFileBytes(server.PathOf(QStringLiteral("pics/photo.jpg")), PatternBytes(3'000'000, 7)));
    const QByteArray data = PatternBytes(size);
    UploadInParts(client, QStringLiteral("photo.jpg"), data, parts.path());

    // The older file is longer than the largest size tested, so any of its bytes left behind would
    // make this comparison fail.
    EXPECT_EQ(ReadFileBytes(server.PathOf(QStringLiteral("pics/photo.jpg"))), data);
    EXPECT_EQ(client.Size(QStringLiteral("photo.jpg")), size);

    // Each transfer reports Begin with its size and End with the bytes sent.
    QList<qint64> announced, sent;
    for (const FtpWorkEvent& e : events) {
        EXPECT_EQ(e.mode, FtpWorkEvent::Mode::Write);
        if (e.kind == FtpWorkEvent::Kind::Begin) announced.append(e.total);
        if (e.kind == FtpWorkEvent::Kind::End) sent.append(e.bytes);
    }
    QList<qint64> expected{0};  // the empty STOR
    // Mirrors the loop in UploadInParts. Size 0 expects {0}, 1'048'576 expects {0, 1'048'576}, and
    // 2'500'000 expects {0, 1'048'576, 1'048'576, 402'848}.
    for (qint64 offset = 0; offset < size; offset += kPartSize) expected.append(qMin(kPartSize, size - offset));
    EXPECT_EQ(announced, expected);
    EXPECT_EQ(sent, expected);
}

// The sizes cover no APPE at all, exactly one full part with no empty one after it, and two full
// parts with a remainder.
INSTANTIATE_TEST_SUITE_P(Sizes, FtpPartsTest, ::testing::Values(0, 1'048'576, 2'500'000));

TEST(FtpClientTest, RetrieveReplacesTheLocalFileOnlyWhenComplete) {
    FtpServerFixture server;
    QTemporaryDir local;
    const QString target = local.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(WriteFileBytes(target, "old content"));
    ASSERT_TRUE(WriteFileBytes(server.PathOf(QStringLiteral("photo.jpg")), PatternBytes(1'500'000)));
    FtpClient client;
    QList<FtpWorkEvent> events;
    client.SetWorkCallback([&](const FtpWorkEvent& e) {
        events.append(e);
        return true;
    });
    ConnectTo(client, server);

    // A size other than the one announced, a missing remote file: the old file stays, no leftovers.
    EXPECT_THROW(client.Retrieve(QStringLiteral("photo.jpg"), target, 1'500'001), FtpIncompleteDownload);
    // No size is passed here, so the failure comes from the server's refusal and not from a byte
    // count.
    EXPECT_THROW(client.Retrieve(QStringLiteral("missing.jpg"), target), FtpReplyError);
    EXPECT_EQ(ReadFileBytes(target), QByteArray("old content"));
    // Hidden files are included so that a partial download left under a dot name would be noticed.
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("photo.jpg")});

    // Drops what the failed attempts reported, so first() and last() below belong to the
    // successful download.
    events.clear();
    EXPECT_EQ(client.Retrieve(QStringLiteral("photo.jpg"), target, 1'500'000), 1'500'000);
    EXPECT_EQ(ReadFileBytes(target), PatternBytes(1'500'000));
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("photo.jpg")});
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.first().kind, FtpWorkEvent::Kind::Begin);
    EXPECT_EQ(events.first().total, 1'500'000);
    EXPECT_EQ(events.last().kind, FtpWorkEvent::Kind::End);
    EXPECT_EQ(events.last().bytes, 1'500'000);
    EXPECT_EQ(events.last().mode, FtpWorkEvent::Mode::Read);
}

TEST(FtpClientTest, ChineseNamesTravelInTheEncodingTheServerSpeaks) {
    const QString folder = QStringLiteral("图文备份");
    const QString name = QStringLiteral("客户照片_l_测试.jpg");
    for (const bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "UTF-8" : "code page 936");
        // Without UTF8 the server decodes commands and encodes listings as GBK, so a name
        // sent in any other encoding would arrive under another name.
        FtpServerFixture server(FtpServerOptions().WithoutUtf8(!utf8));
        QTemporaryDir local;
        FtpClient client;
        ConnectTo(client, server);
        // Chosen after the login but before the first Chinese name is sent, since both folder
        // commands below already depend on it.
        client.SetEncodingUtf8(utf8);
        client.MakeDir(folder);
        client.ChangeDir(folder);
        QBuffer data;
        data.setData(PatternBytes(4096));
        data.open(QIODevice::ReadOnly);
        client.Store(name, data);

        // Looks the file up on the server's disk by its true name. A client that encoded and
        // decoded wrongly in the same way would still pass the listing check, but not this one.
        EXPECT_EQ(ReadFileBytes(server.PathOf(folder + u'/' + name)), PatternBytes(4096));
        EXPECT_EQ(client.List(), QStringList{name});
        EXPECT_EQ(client.Size(name), 4096);
        EXPECT_EQ(client.Retrieve(name, local.filePath(QStringLiteral("copy.jpg"))), 4096);
    }
}

TEST(FtpClientTest, NameCodePage936CannotHoldIsRejectedBeforeSending) {
    FtpServerFixture server(FtpServerOptions().WithoutUtf8());
    FtpClient client;
    ConnectTo(client, server);
    client.SetEncodingUtf8(false);
    // The login has already logged commands; mid(before) later skips them.
    const qsizetype before = server.Commands().size();
    EXPECT_THROW(client.Size(QStringLiteral("照片\U0001F600.jpg")), AppError);
    // The NOOP marks the end of the sequence: a SIZE sent despite the exception would stand before
    // it in the server's list.
    client.SendCommand(QStringLiteral("NOOP"));
    EXPECT_EQ(server.Commands().mid(before), QStringList{QStringLiteral("NOOP")});
}

TEST(FtpClientTest, OneLoginCarriesEveryCommandAndTransfer) {
    FtpServerFixture server;
    QTemporaryDir local;
    FtpClient client;
    ConnectTo(client, server);
    client.MakeDir(QStringLiteral("pics"));
    client.ChangeDir(QStringLiteral("pics"));
    // 2'200'000 bytes make one STOR and three APPE transfers, the last of 102'848 bytes, so the
    // login is reused across several data connections.
    UploadInParts(client, QStringLiteral("a.jpg"), PatternBytes(2'200'000), local.path());
    client.Size(QStringLiteral("a.jpg"));
    // The missing names here and in the CWD below check that refusals do not cause a new login
    // either.
    client.Size(QStringLiteral("missing.jpg"));
    EXPECT_THROW(client.ChangeDir(QStringLiteral("missing")), FtpReplyError);
    client.List();
    client.Retrieve(QStringLiteral("a.jpg"), local.filePath(QStringLiteral("a.jpg")));
    client.SendCommand(QStringLiteral("NOOP"));

    EXPECT_EQ(server.Commands().filter(QStringLiteral("USER ")).size(), 1) << server.Log().toStdString();
    // Counts sessions as well as USER commands, since a second connection that never logged in
    // would not show in the check above.
    EXPECT_EQ(server.Log().count(QStringLiteral("FTP session opened")), 1);
}

}  // namespace
