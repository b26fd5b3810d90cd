// FTP over explicit TLS against the test server's TLS variant: a verified session carries
// every command and transfer; a server that refuses TLS or cannot be verified fails the
// login with a clear error and nothing goes over plain FTP.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

#include "net/FtpClient.h"
#include "support/ByteFiles.h"
#include "support/FtpServerFixture.h"
#include "support/QtPrinters.h"

namespace {

void ConnectTo(FtpClient& client, const FtpServerFixture& server) {
    client.Connect(server.Host(), server.Port(), server.User(), server.Password());
}

TEST(FtpClientTlsTest, VerifiedSessionProtectsCommandsAndData) {
    FtpServerFixture server(FtpServerOptions().Tls());
    QTemporaryDir local;
    FtpClient client;
    // Must come before Connect, because TLS is negotiated ahead of the user name. The CA file is
    // what the server's certificate is verified against.
    client.SetSecurity({true, server.CaFile()});
    ConnectTo(client, server);
    client.MakeDir(QStringLiteral("pictures"));
    client.ChangeDir(QStringLiteral("pictures"));
    const QString source = local.filePath(QStringLiteral("a.jpg"));
    ASSERT_TRUE(WriteFileBytes(source, PatternBytes(60'000)));
    client.Store(QStringLiteral("a.jpg"), source);
    client.Rename(QStringLiteral("a.jpg"), QStringLiteral("b.jpg"));
    // The listing and the file transfers each use a data connection, so they exercise the
    // protection that PROT P asks for.
    EXPECT_EQ(client.List(), QStringList{QStringLiteral("b.jpg")});
    EXPECT_EQ(client.Size(QStringLiteral("b.jpg")), 60'000);
    const QString back = local.filePath(QStringLiteral("back.jpg"));
    EXPECT_EQ(client.Retrieve(QStringLiteral("b.jpg"), back, 60'000), 60'000);
    EXPECT_EQ(ReadFileBytes(back), PatternBytes(60'000));
    client.Disconnect();

    const QStringList commands = server.Commands();
    EXPECT_TRUE(commands.contains(QStringLiteral("AUTH TLS"))) << commands.join(u'|').toStdString();
    EXPECT_TRUE(commands.contains(QStringLiteral("PROT P"))) << commands.join(u'|').toStdString();
    // indexOf() gives -1 for an absent command, which would pass as less than the position of
    // USER. The contains() check on AUTH TLS above rules that out.
    EXPECT_LT(commands.indexOf(QStringLiteral("AUTH TLS")), commands.indexOf(QStringLiteral("USER tester")));
}

struct RefusalCase {
    const char* name;
    bool serverTls;
    bool trustTestCa;
    // Only the beginning is compared, so the detail that follows it may differ.
    const char* messageStart;
};

TEST(FtpClientTlsTest, RefusedOrUnverifiedTlsFailsTheLoginWithoutFallingBack) {
    const RefusalCase cases[] = {
        {"server without TLS", false, true, "ftp服务器不接受TLS加密连接（AUTH TLS）："},
        {"certificate of an unknown CA", true, false, "无法与ftp服务器建立经验证的TLS加密连接："},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        FtpServerFixture server(c.serverTls ? FtpServerOptions().Tls() : FtpServerOptions());
        FtpClient client;
        // CaFile() is used only when the server has TLS and the case trusts its CA. Both present
        // cases therefore pass an empty path.
        client.SetSecurity({true, c.trustTestCa && c.serverTls ? server.CaFile() : QString()});
        try {
            ConnectTo(client, server);
            ADD_FAILURE() << "the login succeeded";
        } catch (const FtpSocketError& e) {
            ADD_FAILURE() << "a TLS failure was reported as a network failure: " << e.what();
        } catch (const AppError& e) {
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.messageStart))) << e.what();
        }
        EXPECT_FALSE(client.IsConnected());
        // Neither the user name nor the password may reach the server once TLS has failed. The
        // list shows the password masked, hence the asterisks in the next check.
        EXPECT_FALSE(server.Commands().contains(QStringLiteral("USER tester")));
        EXPECT_FALSE(server.Commands().contains(QStringLiteral("PASS ******")));
    }
}

}  // namespace
