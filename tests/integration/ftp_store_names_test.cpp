// The FTP store's names on the real test FTP server (pyftpdlib on a Linux file system, whose
// file names hold at most 255 bytes): a picture name that nearly fills them still goes up and
// comes back, and what an earlier run of the program left in a folder when it ended between
// the renames of an upload is tidied by the next one.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "stores/ftp/FtpFolderTidy.h"
#include "stores/ftp/FtpUploadNames.h"
#include "support/ByteFiles.h"
#include "support/ErrorLogText.h"
#include "support/FtpStoreFixture.h"
#include "support/QtPrinters.h"
#include "transfer/TemporaryNames.h"

namespace {

// 82 Chinese characters and ".jpg": 250 bytes of UTF-8; its variants 252.
QString LongName() { return QString(82, QChar(0x56FE)) + QStringLiteral(".jpg"); }

// The mark of another process: an earlier run of the program.
QString EarlierAttempt(int number) {
    const QString mark = TemporaryNames::ProcessMark() == QStringLiteral("0badf00d") ? QStringLiteral("0badf00e")
                                                                                     : QStringLiteral("0badf00d");
    return mark + u'-' + QString::number(number);
}

QString Temporary(const QString& stem, int attempt) {
    return stem + u'.' + EarlierAttempt(attempt) + kFtpTemporarySuffix;
}
QString Aside(const QString& stem, int attempt) {
    return stem + u'.' + EarlierAttempt(attempt) + QStringLiteral(".old") + kFtpTemporarySuffix;
}

class FtpStoreNamesTest : public FtpStoreTest {
protected:
    // As the server's file system has it: last written longer ago than another copy of the
    // program could still be writing it.
    void MakeOld(const QString& name) const {
        QFile file(RemotePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-FtpFolderTidy::kStaleAfterSeconds - 10 * 60);
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }

    QStringList RemoteFiles() const {
        QStringList names = QDir(RemotePath(QString())).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }
    static QStringList Sorted(QStringList names) {
        names.sort();
        return names;
    }
    // Sends one new file into the folder, as the next row would.
    QString UploadOne(const QString& name) {
        UseBackup();
        BakFile(name, PatternBytes(1'000, 9));
        SetFiles({name});
        return Run();
    }
};

// A name that fills 252 of the 255 bytes travels under temporary names of about 50 bytes,
// and comes back through a download name just as short.
TEST_F(FtpStoreNamesTest, NameNearlyFillingTheFileSystemsLimitGoesUpAndComesBack) {
    StartServer();
    UseBackup();
    const QStringList names{LongName(), QStringLiteral("l_") + LongName()};
    ASSERT_EQ(names.last().toUtf8().size(), 252);
    BakFile(names.first(), PatternBytes(2'500'000, 1));
    BakFile(names.last(), PatternBytes(3'000, 2));
    SetFiles(names);

    ASSERT_EQ(Run(), QString());
    EXPECT_EQ(RemoteFiles(), Sorted(names));
    EXPECT_EQ(ReadFileBytes(RemotePath(names.first())), PatternBytes(2'500'000, 1));
    for (const QString& command : Server().Commands()) {
        if (command.startsWith(QStringLiteral("STOR ")) || command.startsWith(QStringLiteral("APPE "))) {
            EXPECT_LT(command.toUtf8().size(), 70) << command.toStdString();
        }
    }

    UseRestore();
    ASSERT_EQ(Run(), QString());
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + names.first()), PatternBytes(2'500'000, 1));
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + names.last()), PatternBytes(3'000, 2));
    EXPECT_EQ(QDir(RestoreFolder()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// The program ended between the renames of earlier uploads (the store's own list of
// leftovers went with it). The first upload into the folder lists it once and tidies what is
// of the program's naming: an older copy aside goes back where its final name is empty and
// stays where it is not; temporary copies not written for a while go, one written lately
// stays (another copy of the program may be sending it into the same folder). Nothing else
// is touched, a kept dated copy among them.
TEST_F(FtpStoreNamesTest, LeftoversOfAnEarlierRunArePutBackOrRemovedAtTheNextUpload) {
    StartServer();
    const QString longHash = TemporaryNames::NameHash(LongName());
    const struct {
        QString name;
        QByteArray bytes;
    } seeded[] = {
        {Aside(QStringLiteral("a.jpg"), 3), PatternBytes(700, 1)},       // a.jpg stepped aside...
        {Temporary(QStringLiteral("a.jpg"), 3), PatternBytes(300, 2)},   // ...its new copy half sent
        {QStringLiteral("b.jpg"), PatternBytes(800, 3)},                 // b.jpg replaced...
        {Aside(QStringLiteral("b.jpg"), 4), PatternBytes(600, 4)},       // ...its older copy not yet gone
        {Temporary(QStringLiteral("c.jpg"), 5), PatternBytes(200, 5)},   // an upload cut short
        {Aside(longHash, 6), PatternBytes(900, 6)},                      // a long name stepped aside
        {QStringLiteral("d.20270103150000.jpg"), PatternBytes(100, 7)},  // a kept older copy
        {QStringLiteral("other.yctmp"), PatternBytes(50, 8)},            // not of the program's naming
        {Temporary(QStringLiteral("f.jpg"), 7), PatternBytes(400, 10)},  // being sent by another copy
    };
    for (const auto& file : seeded) {
        RemoteFile(file.name, file.bytes);
        if (!file.name.startsWith(u'f')) MakeOld(file.name);
    }

    ASSERT_EQ(UploadOne(QStringLiteral("e.jpg")), QString());

    EXPECT_EQ(ReadFileBytes(RemotePath(QStringLiteral("a.jpg"))), PatternBytes(700, 1));
    EXPECT_EQ(ReadFileBytes(RemotePath(QStringLiteral("b.jpg"))), PatternBytes(800, 3));
    EXPECT_EQ(ReadFileBytes(RemotePath(Aside(QStringLiteral("b.jpg"), 4))), PatternBytes(600, 4));
    EXPECT_EQ(ReadFileBytes(RemotePath(Aside(longHash, 6))), PatternBytes(900, 6));
    EXPECT_EQ(RemoteFiles(),
              Sorted({Aside(longHash, 6), QStringLiteral("a.jpg"), QStringLiteral("b.jpg"),
                      Aside(QStringLiteral("b.jpg"), 4), QStringLiteral("d.20270103150000.jpg"),
                      QStringLiteral("e.jpg"), QStringLiteral("other.yctmp"), Temporary(QStringLiteral("f.jpg"), 7)}));
    EXPECT_EQ(CommandCount(QStringLiteral("MLSD")), 1);
    EXPECT_TRUE(ReadErrorLogText(ProgramFolder()).contains(QStringLiteral("已放回原名a.jpg")));

    // The long name's older copy says only its name's hash: it goes back once that name goes
    // up again (its row is still pending), just before the new copy replaces it.
    ASSERT_EQ(UploadOne(LongName()), QString());
    EXPECT_EQ(ReadFileBytes(RemotePath(LongName())), PatternBytes(1'000, 9));
    EXPECT_FALSE(RemoteFiles().contains(Aside(longHash, 6)));
    EXPECT_TRUE(Server().Commands().contains(QStringLiteral("RNFR ") + Aside(longHash, 6)));
    EXPECT_EQ(CommandCount(QStringLiteral("MLSD")), 1) << "a folder is listed once";
}

// A server that lists by NLST only (no MLST in its features) tells no file's time: a
// temporary file of another process may be one still being sent, and stays.
TEST_F(FtpStoreNamesTest, TemporaryFilesOnAServerListingNoTimesAreLeft) {
    StartServer(FtpServerOptions().WithoutUtf8());
    RemoteFile(Temporary(QStringLiteral("c.jpg"), 5), PatternBytes(200, 5));
    MakeOld(Temporary(QStringLiteral("c.jpg"), 5));

    ASSERT_EQ(UploadOne(QStringLiteral("e.jpg")), QString());
    EXPECT_EQ(RemoteFiles(), Sorted({QStringLiteral("e.jpg"), Temporary(QStringLiteral("c.jpg"), 5)}));
    EXPECT_EQ(CommandCount(QStringLiteral("NLST")), 1);
    EXPECT_EQ(CommandCount(QStringLiteral("DELE")), 0);
}

// However many leftovers a folder holds, one upload tidies at most a bounded number; the
// next one lists the folder again and goes on, and once none is left it is not listed again.
TEST_F(FtpStoreNamesTest, ManyLeftoversAreTidiedABoundedNumberPerUpload) {
    StartServer();
    const int leftovers = FtpFolderTidy::kMaxPerListing + 5;
    for (int i = 0; i < leftovers; ++i) {
        RemoteFile(Temporary(QStringLiteral("p%1.jpg").arg(i), i + 1), PatternBytes(10, i));
        MakeOld(Temporary(QStringLiteral("p%1.jpg").arg(i), i + 1));
    }

    ASSERT_EQ(UploadOne(QStringLiteral("x1.jpg")), QString());
    EXPECT_EQ(RemoteTemporaryFiles().size(), 5);
    ASSERT_EQ(UploadOne(QStringLiteral("x2.jpg")), QString());
    EXPECT_EQ(RemoteTemporaryFiles(), QStringList());
    ASSERT_EQ(UploadOne(QStringLiteral("x3.jpg")), QString());
    EXPECT_EQ(CommandCount(QStringLiteral("MLSD")), 2);
    EXPECT_EQ(CommandCount(QStringLiteral("DELE")), leftovers);
}

}  // namespace
