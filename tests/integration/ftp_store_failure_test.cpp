// The FTP store against the real test FTP server when things go wrong: a connection lost in
// the middle of a part, a wrong password, a remote size that does not
// match, names that may not be sent, an interrupted download and a stop from another thread.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <chrono>
#include <thread>

#include "stores/ftp/FtpUploader.h"
#include "support/ByteFiles.h"
#include "support/ErrorLogText.h"
#include "support/FtpStoreFixture.h"
#include "support/QtPrinters.h"

namespace {

const QString kSocketError = QStringLiteral("Socket Error # ");

TEST_F(FtpStoreTest, ConnectionDroppedDuringAnAppendIsASocketErrorOfThatFile) {
    StartServer(FtpServerOptions().DropAppeAfter(300'000));
    UseBackup();
    BakFile(QStringLiteral("a.jpg"), PatternBytes(2'500'000));
    SetFiles({QStringLiteral("a.jpg")});

    const QString result = Run();
    EXPECT_TRUE(result.startsWith(QStringLiteral("序号1：上传失败！详细信息：") + kSocketError))
        << result.toStdString();
    EXPECT_EQ(ErrorRecords(QStringLiteral("F_10009")), 1);
    EXPECT_EQ(sink_.PanelOps().last().first, ProgressOp::End);
}

TEST_F(FtpStoreTest, WrongPasswordEndsTheRunWithOneRecord) {
    StartServer();
    for (const bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "backup" : "restore");
        backup ? UseBackup() : UseRestore();
        Settings().ftp.F_password = QStringLiteral("wrong");
        SetFiles({QStringLiteral("a.jpg")});
        BakFile(QStringLiteral("a.jpg"), PatternBytes(10));
        const QString expected = backup ? QStringLiteral("序号0：上传图文失败！详细信息：Authentication failed.\r\n")
                                        : QStringLiteral("序号0：下载图文失败！详细信息：Authentication failed.\r\n");
        EXPECT_EQ(Run(), expected);
    }
    EXPECT_EQ(ErrorRecords(QStringLiteral("F_10008")), 2);
    EXPECT_EQ(ErrorRecords(QStringLiteral("F_100")), 2);  // and no other record of the store
    EXPECT_EQ(CommandCount(QStringLiteral("MKD")), 0);
    const auto ops = sink_.PanelOps();
    EXPECT_FALSE(ops.contains(std::make_pair(ProgressOp::Begin, 1)));
    EXPECT_EQ(ops.count(std::make_pair(ProgressOp::End, 0)), 2);
}

// Another writer appends to the uploaded file after the last part: the SIZE check tells, and
// the file never takes its final name.
TEST_F(FtpStoreTest, RemoteSizeDifferentFromTheLocalSizeFailsTheFile) {
    StartServer();
    UseBackup();
    const QByteArray bytes = PatternBytes(2 * kPart + 10);
    BakFile(QStringLiteral("a.jpg"), bytes);
    BakFile(QStringLiteral("b.jpg"), PatternBytes(10));
    SetFiles({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    bool appended = false;
    sink_.onPartProgress = [&](const PartProgressView& view) {
        if (appended || view.position != bytes.size()) return;
        const QStringList temporary = RemoteTemporaryFiles(QStringLiteral("a.jpg"));
        ASSERT_EQ(temporary.size(), 1);
        QFile remote(RemotePath(temporary.first()));
        ASSERT_TRUE(remote.open(QIODevice::Append));
        remote.write("extra");
        appended = true;
    };

    EXPECT_EQ(Run(),
              QStringLiteral(
                  "序号1：上传失败！详细信息：上传后ftp服务器上的文件大小（%1字节）与本地文件大小（%2字节）不一致！")
                  .arg(bytes.size() + 5)
                  .arg(bytes.size()));
    EXPECT_TRUE(appended);
    EXPECT_FALSE(QFile::exists(RemotePath(QStringLiteral("a.jpg"))));
    EXPECT_EQ(RemoteTemporaryFiles(QStringLiteral("a.jpg")), QStringList());
    EXPECT_EQ(ReadFileBytes(RemotePath(QStringLiteral("b.jpg"))), PatternBytes(10));
}

// A download cut short (here by a stop) leaves the older file of that name as it was and
// nothing else in the restore folder.
TEST_F(FtpStoreTest, InterruptedRestoreKeepsTheOlderFileAndLeavesNoPartialFile) {
    StartServer();
    RemoteFile(QStringLiteral("big.jpg"), QByteArray(32 * kPart, 'p'));
    UseRestore();
    ASSERT_TRUE(WriteFileBytes(RestoreFolder() + QStringLiteral("big.jpg"), "older picture"));
    SetFiles({QStringLiteral("big.jpg")});
    bool stopped = false;
    sink_.onPartProgress = [&](const PartProgressView& view) {
        if (stopped || view.position == 0 || view.position == view.maximum) return;
        std::thread([&] { AskStop(); }).join();
        stopped = true;
    };

    const QString result = Run();
    ASSERT_TRUE(stopped) << "the download was over before a stop could reach it";
    EXPECT_TRUE(result.startsWith(QStringLiteral("序号1：下载失败！详细信息：") + kSocketError))
        << result.toStdString();
    EXPECT_EQ(ReadFileBytes(RestoreFolder() + QStringLiteral("big.jpg")), QByteArray("older picture"));
    EXPECT_EQ(QDir(RestoreFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("big.jpg")});
    // The FTP store meets a stop as the dropped connection it is.
    EXPECT_TRUE(Result().HasFailure(OutcomeKind::Network));
}

// Names that may not reach the control connection fail their own file only.
TEST_F(FtpStoreTest, UnsendableFileNamesFailTheirFileWithoutReachingTheServer) {
    StartServer();
    UseBackup();
    const QStringList names{QStringLiteral("cr\r.jpg"), QStringLiteral("lf\n.jpg"), QStringLiteral("back\\slash.jpg"),
                            QStringLiteral("ok.jpg")};
    for (const QString& name : names) BakFile(name, PatternBytes(100));
    SetFiles(names);

    const QString result = Run();
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(result.contains(QStringLiteral("序号%1：上传失败！详细信息：").arg(i))) << result.toStdString();
    EXPECT_FALSE(result.contains(QStringLiteral("序号4")));
    EXPECT_EQ(CommandCount(QStringLiteral("STOR")), 1);
    EXPECT_EQ(ReadFileBytes(RemotePath(QStringLiteral("ok.jpg"))), PatternBytes(100));
}

// A stop asked for on another thread reaches the upload as a dropped connection: the run
// ends soon with a "Socket Error" message, and the run is marked stopped, so the service
// does not count it as an attempt.
TEST_F(FtpStoreTest, StopFromAnotherThreadEndsALongUploadWithASocketError) {
    setup_.parallelFiles = 1;  // one connection: the stop meets a.jpg's upload while b.jpg waits behind it
    StartServer();
    UseBackup();
    BakFile(QStringLiteral("a.jpg"), QByteArray(24 * kPart, 'a'));
    BakFile(QStringLiteral("b.jpg"), PatternBytes(100));
    SetFiles({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    for (const bool inTransfer : {false, true}) {
        SCOPED_TRACE(inTransfer ? "stop inside a running APPE" : "stop between parts");
        setup_.ftpPartPauseMs = inTransfer ? 0 : 100;
        QElapsedTimer sinceStop;
        std::thread stopper;
        const auto stop = [&] {
            AskStop();
            sinceStop.start();
        };
        bool hooked = false;
        if (inTransfer) {
            // The transferring thread waits inside the APPE while the other thread stops.
            sink_.onPartProgress = [&](const PartProgressView& view) {
                if (hooked || view.position == 0 || view.position % kPart == 0) return;
                std::thread(stop).join();
                hooked = true;
            };
        } else {
            const int appendsBefore = CommandCount(QStringLiteral("APPE"));
            stopper = std::thread([&, appendsBefore] {
                QElapsedTimer waited;
                waited.start();
                while (CommandCount(QStringLiteral("APPE")) < appendsBefore + 3 && waited.elapsed() < 20'000)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                stop();
            });
        }

        const QString result = Run();
        if (stopper.joinable()) stopper.join();
        sink_.onPartProgress = nullptr;
        EXPECT_LT(sinceStop.elapsed(), 2000);
        if (inTransfer) {
            EXPECT_TRUE(hooked);
        }
        EXPECT_TRUE(result.startsWith(QStringLiteral("序号1："))) << result.toStdString();
        EXPECT_TRUE(result.contains(kSocketError)) << result.toStdString();
        EXPECT_FALSE(result.contains(QStringLiteral("序号2")));
        EXPECT_TRUE(Result().HasFailure(OutcomeKind::Network));
        EXPECT_FALSE(QFile::exists(RemotePath(QStringLiteral("a.jpg"))));
        EXPECT_FALSE(QFile::exists(RemotePath(QStringLiteral("b.jpg"))));
        EXPECT_EQ(sink_.PanelOps().last().first, ProgressOp::End);
    }
    // A stop tidies nothing; what it left goes before the next upload into the folder (the
    // second run's upload took the first stop's file).
    EXPECT_EQ(RemoteTemporaryFiles(QStringLiteral("a.jpg")).size(), 1);
    EXPECT_EQ(Run(), QString());
    EXPECT_EQ(ReadFileBytes(RemotePath(QStringLiteral("a.jpg"))), QByteArray(24 * kPart, 'a'));
    EXPECT_EQ(RemoteTemporaryFiles(), QStringList());
}

}  // namespace
