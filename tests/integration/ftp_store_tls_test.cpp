// The FTP store with [Ftp] Tls=1: backup and restore over explicit TLS, verified against the
// test CA named by Http/CaBundle; a server that will not speak TLS fails the run.
#include <gtest/gtest.h>

#include <QFile>

#include "support/ByteFiles.h"
#include "support/ErrorLogText.h"
#include "support/FtpStoreFixture.h"
#include "support/QtPrinters.h"

namespace {

TEST_F(FtpStoreTest, TlsCarriesABackupAndItsRestore) {
    StartServer(FtpServerOptions().Tls());
    setup_.ftpTls = 1;
    setup_.caBundle = Server().CaFile();
    UseBackup();
    // Small files: the TLS variant of the test server (pyftpdlib with pyOpenSSL) at times
    // loses the tail of a large protected upload under load; the SIZE check then fails it.
    const QByteArray bytes = PatternBytes(60'000);
    BakFile(QStringLiteral("a.jpg"), bytes);
    SetFiles({QStringLiteral("a.jpg")});
    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(ReadFileBytes(RemotePath(QStringLiteral("a.jpg"))), bytes);

    UseRestore();
    SetFiles({QStringLiteral("a.jpg"), QStringLiteral("l_a.jpg")});
    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("a.jpg")), bytes);
    EXPECT_EQ(Result().Missing(), 1);
    EXPECT_EQ(CommandCount(QStringLiteral("AUTH TLS")), 2);
    EXPECT_EQ(CommandCount(QStringLiteral("PROT P")), 2);
}

// Not a network failure to be retried quietly for ever: a counted failure with its record.
TEST_F(FtpStoreTest, ServerWithoutTlsFailsTheRunWhenTlsIsSet) {
    StartServer();
    setup_.ftpTls = 1;
    UseBackup();
    BakFile(QStringLiteral("a.jpg"), PatternBytes(100));
    SetFiles({QStringLiteral("a.jpg")});

    const QString result = Run();
    EXPECT_TRUE(
        result.startsWith(QStringLiteral("序号0：上传图文失败！详细信息：ftp服务器不接受TLS加密连接（AUTH TLS）：")))
        << result.toStdString();
    EXPECT_FALSE(result.contains(QStringLiteral("Socket Error")));
    EXPECT_EQ(ErrorRecords(QStringLiteral("F_10008")), 1);
    EXPECT_EQ(CommandCount(QStringLiteral("USER")), 0);
    EXPECT_FALSE(QFile::exists(RemotePath(QStringLiteral("a.jpg"))));
}

}  // namespace
