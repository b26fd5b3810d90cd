// The commands a backup row costs on the FTP server, counted where they arrive: over a far
// link each is a round trip. On a kept login a file takes EPSV, STOR of its temporary name,
// SIZE of it, SIZE of the final name (an older copy there?), RNFR, RNTO and SIZE of the final
// name: no folder change, no type change, no REST.
#include <QFileInfo>

#include "support/ByteFiles.h"
#include "support/FtpStoreFixture.h"

namespace {

class FtpRoundTripsTest : public FtpStoreTest {
protected:
    // A row of a picture and its three variants; returns the commands it cost.
    QStringList SendRow(int row) {
        QStringList files;
        for (const char* prefix : {"", "l_", "s_", "m_"}) {
            files << QString::fromLatin1(prefix) + QStringLiteral("p%1.jpg").arg(row);
            BakFile(files.last(), PatternBytes(3000 + row, qHash(files.last())));
        }
        SetFiles(files);
        const qsizetype before = Server().Commands().size();
        EXPECT_EQ(Run(), QString());
        for (const QString& file : files)
            EXPECT_TRUE(ReadFileBytes(Server().PathOf(Settings().ftp.F_folder + u'/' + file)) ==
                        PatternBytes(3000 + row, qHash(file)))
                << file.toStdString();
        return Server().Commands().mid(before);
    }

    static int Count(const QStringList& commands, const QString& verb) {
        int count = 0;
        for (const QString& command : commands)
            if (command.section(u' ', 0, 0) == verb) ++count;
        return count;
    }
};

// A server with MLSD and UTF-8 that renames onto a name, and one answering as a Windows
// server does (code page 936, no MLST, no rename onto a name); one STOR a file and parts of
// 1 MiB after a pause, which add the empty STOR and an APPE per part.
TEST_F(FtpRoundTripsTest, ARowOfFourFilesOnAKeptLoginCostsSevenCommandsAFile) {
    const struct {
        const char* name;
        FtpServerOptions server;
        int partPauseMs;
        int perFile;
    } cases[] = {
        {"plain server, one STOR", FtpServerOptions(), 0, 7},
        {"Windows-style server, one STOR", FtpServerOptions().WithoutUtf8().NoRenameOnto(), 0, 7},
        {"plain server, parts", FtpServerOptions(), 1, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartServer(c.server);
        UseBackup();
        setup_.ftpPartPauseMs = c.partPauseMs;
        SendRow(1);  // the login, the folder made, its listing
        for (const int row : {2, 3}) {
            const QStringList commands = SendRow(row);
            EXPECT_EQ(commands.size(), 4 * c.perFile) << commands.join(QStringLiteral(", ")).toStdString();
            EXPECT_EQ(Count(commands, QStringLiteral("SIZE")), 4 * 3);
            EXPECT_EQ(Count(commands, QStringLiteral("RNTO")), 4);
            for (const char* verb : {"REST", "CWD", "TYPE", "USER", "NOOP", "MLSD"})
                EXPECT_EQ(Count(commands, QString::fromLatin1(verb)), 0) << verb;
        }
        EXPECT_TRUE(RemoteTemporaryFiles().isEmpty());
    }
}

// A new login into a folder of three levels that is there enters it with one CWD; a folder
// not there yet is still made level by level.
TEST_F(FtpRoundTripsTest, AFolderThatIsThereIsEnteredAtOnce) {
    StartServer();
    UseBackup();
    setup_.parallelFiles = 1;  // the folder entry of one login is what is counted
    Settings().ftp.F_folder = QStringLiteral("u_FileBackup/51/测试客户");
    const QStringList made = SendRow(1);
    EXPECT_EQ(Count(made, QStringLiteral("MKD")), 3);
    EXPECT_TRUE(QFileInfo::exists(Server().PathOf(QStringLiteral("u_FileBackup/51/测试客户/p1.jpg"))));

    Store().EndSession();
    const QStringList entered = SendRow(2);
    EXPECT_EQ(Count(entered, QStringLiteral("USER")), 1);
    EXPECT_EQ(Count(entered, QStringLiteral("MKD")), 0);
    QStringList changes;
    for (const QString& command : entered)
        if (command.startsWith(QStringLiteral("CWD"))) changes << command;
    // The first goes back to the login folder, as for every folder change of the client.
    EXPECT_EQ(changes, (QStringList{QStringLiteral("CWD /"), QStringLiteral("CWD u_FileBackup/51/测试客户")}));
    EXPECT_TRUE(QFileInfo::exists(Server().PathOf(QStringLiteral("u_FileBackup/51/测试客户/p2.jpg"))));
}

}  // namespace
