// The FTP client's commands for putting a finished upload in place and for looking names
// up: rename, delete, a refused APPE remembered by the login, a capped listing read once
// per login, and a new login after a lost connection.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include "net/FtpClient.h"
#include "support/ByteFiles.h"
#include "support/FtpServerFixture.h"
#include "support/QtPrinters.h"

namespace {

void ConnectTo(FtpClient& client, const FtpServerFixture& server) {
    client.Connect(server.Host(), server.Port(), server.User(), server.Password());
}

void StoreBytes(FtpClient& client, const QString& name, const QByteArray& bytes) {
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    client.Store(name, source);
}

int CountOf(const FtpServerFixture& server, const QString& prefix) {
    int count = 0;
    for (const QString& command : server.Commands())
        if (command.startsWith(prefix)) ++count;
    return count;
}

// Which error a rename throws tells the caller whether deleting the target may help: only
// when the source was accepted and the target refused.
TEST(FtpClientPlacingTest, RenameOntoAnExistingNameAndItsRefusals) {
    for (const bool refuseOnto : {false, true}) {
        SCOPED_TRACE(refuseOnto ? "server refusing a rename onto a name" : "server replacing the name");
        FtpServerFixture server(refuseOnto ? FtpServerOptions().NoRenameOnto() : FtpServerOptions());
        FtpClient client;
        ConnectTo(client, server);
        StoreBytes(client, QStringLiteral("new.tmp"), "new");
        StoreBytes(client, QStringLiteral("a.jpg"), "old");

        if (refuseOnto) {
            EXPECT_THROW(client.Rename(QStringLiteral("new.tmp"), QStringLiteral("a.jpg")), FtpRenameTargetRefused);
            EXPECT_EQ(ReadFileBytes(server.PathOf(QStringLiteral("a.jpg"))), QByteArray("old"));
            client.Delete(QStringLiteral("a.jpg"));
        }
        client.Rename(QStringLiteral("new.tmp"), QStringLiteral("a.jpg"));
        EXPECT_EQ(ReadFileBytes(server.PathOf(QStringLiteral("a.jpg"))), QByteArray("new"));
        EXPECT_FALSE(QFile::exists(server.PathOf(QStringLiteral("new.tmp"))));

        try {
            client.Rename(QStringLiteral("gone.tmp"), QStringLiteral("a.jpg"));
            ADD_FAILURE() << "renaming a missing file succeeded";
        } catch (const FtpRenameTargetRefused&) {
            ADD_FAILURE() << "a missing source was taken for a refused target";
        } catch (const FtpReplyError& e) {
            EXPECT_EQ(e.Reply().code, 550);
        }
        EXPECT_THROW(client.Delete(QStringLiteral("gone.jpg")), FtpReplyError);
        EXPECT_EQ(ReadFileBytes(server.PathOf(QStringLiteral("a.jpg"))), QByteArray("new"));
        EXPECT_TRUE(client.IsConnected());
    }
}

// A refusal of APPE is remembered until the login ends.
TEST(FtpClientPlacingTest, RefusedAppendIsRememberedForTheLogin) {
    FtpServerFixture server(FtpServerOptions().RefuseAppe());
    FtpClient client;
    ConnectTo(client, server);
    StoreBytes(client, QStringLiteral("a.jpg"), QByteArray());
    EXPECT_FALSE(client.AppendRefused());
    QBuffer part;
    part.setData(PatternBytes(1000));
    part.open(QIODevice::ReadOnly);
    EXPECT_THROW(client.Append(QStringLiteral("a.jpg"), part), FtpAppendRefused);
    EXPECT_TRUE(client.AppendRefused());
    client.Disconnect();
    ConnectTo(client, server);
    EXPECT_FALSE(client.AppendRefused());
}

// Many look-ups, one NLST; files the login makes or removes are seen without another.
// Names match exactly.
TEST(FtpClientPlacingTest, FolderIsListedOncePerLoginForLookUps) {
    FtpServerFixture server;
    for (const char* name : {"A.jpg", "b.jpg"})
        ASSERT_TRUE(WriteFileBytes(server.PathOf(QString::fromUtf8(name)), "x"));
    FtpClient client;
    ConnectTo(client, server);

    EXPECT_TRUE(client.IsListed(QStringLiteral("A.jpg")));
    EXPECT_FALSE(client.IsListed(QStringLiteral("a.jpg")));
    EXPECT_FALSE(client.IsListed(QStringLiteral("l_a.jpg")));
    StoreBytes(client, QStringLiteral("c.jpg"), "c");
    EXPECT_TRUE(client.IsListed(QStringLiteral("c.jpg")));
    EXPECT_FALSE(client.IsListed(QStringLiteral("C.JPG")));
    client.Delete(QStringLiteral("b.jpg"));
    EXPECT_FALSE(client.IsListed(QStringLiteral("b.jpg")));
    EXPECT_EQ(CountOf(server, QStringLiteral("NLST")), 1);

    client.Disconnect();
    ConnectTo(client, server);
    EXPECT_TRUE(client.IsListed(QStringLiteral("c.jpg")));
    EXPECT_EQ(CountOf(server, QStringLiteral("NLST")), 2);
}

TEST(FtpClientPlacingTest, RefusedListingIsKeptAndThrownForEveryLookUp) {
    FtpServerFixture server(FtpServerOptions().Empty550());
    FtpClient client;
    ConnectTo(client, server);
    for (int i = 0; i < 3; ++i) EXPECT_THROW(client.IsListed(QStringLiteral("a.jpg")), FtpReplyError);
    EXPECT_EQ(CountOf(server, QStringLiteral("NLST")), 1);
    // The folder is no longer empty: the next look-up lists again.
    StoreBytes(client, QStringLiteral("a.jpg"), "a");
    EXPECT_TRUE(client.IsListed(QStringLiteral("a.jpg")));
    EXPECT_EQ(CountOf(server, QStringLiteral("NLST")), 2);
}

// List() refuses a listing past its cap; a look-up reads it up to the cap, finds the names
// there, and counts those beyond it as not listed.
TEST(FtpClientPlacingTest, ListingLongerThanItsCapFailsAListAndIsReadUpToTheCapForLookUps) {
    FtpServerFixture server;
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(WriteFileBytes(server.PathOf(QStringLiteral("picture-%1.jpg").arg(i, 4, 10, QChar(u'0'))), "x"));
    FtpClient client;
    ConnectTo(client, server);
    EXPECT_EQ(client.List().size(), 200);
    try {
        client.List(1000);
        ADD_FAILURE() << "a listing past its cap was read";
    } catch (const AppError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ftp服务器上文件夹“”的列表超过1000字节的上限，无法在其中查找图文！"));
    }
    // The session goes on after the cut listing.
    EXPECT_EQ(client.Size(QStringLiteral("picture-0007.jpg")), 1);

    client.SetListingCap(1000);  // 18 bytes a line: the first 55 names fit
    EXPECT_TRUE(client.IsListed(QStringLiteral("picture-0000.jpg")));
    EXPECT_TRUE(client.ListingCut());
    EXPECT_FALSE(client.IsListed(QStringLiteral("picture-0199.jpg")));
    EXPECT_EQ(CountOf(server, QStringLiteral("NLST")), 3);
}

// SIZE tells a file that is there from one that is not; a server without SIZE cannot say.
TEST(FtpClientPlacingTest, SizeAnswerTellsThereNotThereAndNoAnswer) {
    for (const bool noSize : {false, true}) {
        SCOPED_TRACE(noSize ? "server without SIZE" : "server with SIZE");
        FtpServerFixture server(noSize ? FtpServerOptions().NoSize() : FtpServerOptions());
        ASSERT_TRUE(WriteFileBytes(server.PathOf(QStringLiteral("a.jpg")), "abc"));
        ASSERT_TRUE(QDir().mkpath(server.PathOf(QStringLiteral("folder"))));
        FtpClient client;
        ConnectTo(client, server);
        using Kind = FtpSizeAnswer::Kind;
        const FtpSizeAnswer there = client.AskSize(QStringLiteral("a.jpg"));
        EXPECT_EQ(there.kind, noSize ? Kind::NoAnswer : Kind::Size);
        EXPECT_EQ(there.size, noSize ? -1 : 3);
        EXPECT_EQ(client.AskSize(QStringLiteral("A.JPG")).kind, noSize ? Kind::NoAnswer : Kind::NotThere);
        EXPECT_EQ(client.AskSize(QStringLiteral("folder")).kind, noSize ? Kind::NoAnswer : Kind::NotThere);
        EXPECT_TRUE(client.IsConnected());
    }
}

// After a lost connection a new login lands in the same folder and remembers the refusal.
TEST(FtpClientPlacingTest, ReconnectAfterALostConnectionKeepsTheFolder) {
    FtpServerFixture server(FtpServerOptions().DropAppeAfter(1000));
    QTemporaryDir local;
    const QString part = local.filePath(QStringLiteral("part"));
    ASSERT_TRUE(WriteFileBytes(part, PatternBytes(5000)));
    FtpClient client;
    ConnectTo(client, server);
    client.MakeDir(QStringLiteral("pictures"));
    client.ChangeDir(QStringLiteral("pictures"));
    StoreBytes(client, QStringLiteral("a.jpg"), QByteArray());
    long lostBy = 0;
    try {
        client.Append(QStringLiteral("a.jpg"), part);
    } catch (const FtpSocketError& e) {
        lostBy = e.ErrorNumber();
    }
    ASSERT_NE(lostBy, 0);
    EXPECT_FALSE(client.IsConnected());
    // Every later command reports the lost line, never a "Not connected." that reads as a refusal.
    const auto nextCommandLostBy = [&] {
        try {
            client.Size(QStringLiteral("a.jpg"));
        } catch (const FtpSocketError& e) {
            return e.ErrorNumber();
        }
        return 0L;
    };
    EXPECT_EQ(nextCommandLostBy(), lostBy);

    client.Reconnect();
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(client.CurrentDir(), QStringLiteral("pictures"));
    client.Delete(QStringLiteral("a.jpg"));
    EXPECT_FALSE(QFile::exists(server.PathOf(QStringLiteral("pictures/a.jpg"))));
    EXPECT_EQ(CountOf(server, QStringLiteral("USER")), 2);
    // The tidying login ends, and the connection is lost as before.
    client.HangUp();
    EXPECT_EQ(nextCommandLostBy(), lostBy);
    client.Reconnect();
    EXPECT_TRUE(client.Size(QStringLiteral("b.jpg")) == std::nullopt);

    client.Disconnect();
    EXPECT_THROW(client.Reconnect(), AppError);
    try {
        client.Size(QStringLiteral("a.jpg"));
        ADD_FAILURE() << "a command ran without a login";
    } catch (const FtpSocketError&) {
        ADD_FAILURE() << "a closed session reported a lost line";
    } catch (const AppError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Not connected."));
    }
}

}  // namespace
