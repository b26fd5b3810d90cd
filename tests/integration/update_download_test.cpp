// The version check and the upgrader download against the update server of the HTTPS fake,
// with a signing key made for the test; the saved upgrader really started.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <thread>

#include "config/SetupSettings.h"
#include "logs/LogWriter.h"
#include "platform/program_start.h"
#include "support/ByteFiles.h"
#include "support/ErrorLogText.h"
#include "support/HttpTestSupport.h"
#include "support/QtPrinters.h"
#include "support/UpdateRelease.h"
#include "system/SystemServices.h"
#include "update/UpdateCheck.h"
#include "update/UpgraderDownload.h"

namespace {

// Fetches version information and a signed upgrader from a fake server into a temporary folder,
// then starts the saved program as a real process. The tests publish a release, run the check or
// the download, and judge the outcome by the returned status or text, the folder's files and the
// error log. A download also fills `verified`, the record launcher.Start compares with the file on
// disk, so a test that starts a program has to download it first. Settings, faults and the cancel
// flag live in the fixture and are read by the next download.
bool WaitUntilFile(const QString& path) {
    // 100 rounds of 50 ms give a started process about 5 seconds to write its file; a file already
    // there skips the wait.
    for (int i = 0; i < 100 && !QFile::exists(path); ++i) QThread::msleep(50);
    QThread::msleep(50);  // written whole
    return QFile::exists(path);
}

class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // server without a port.
        ASSERT_GT(fake.Port(), 0);
        fake.ApplyTo(setup);
        // Signatures made with `key` pass from here on, until a test puts another value in
        // updatePublicKey.
        setup.updatePublicKey = key.PublicKeyBase64();
    }

    void Publish(const QByteArray& program, const QByteArray& signature) const {
        SetUpdateRelease(fake, UpdateReleaseFiles().Program(program).Signature(signature));
    }
    // Returns an empty string on success, otherwise the failure text. The cancel flag is read
    // through a lambda while the download runs, so another thread can change it midway.
    QString Run(HttpProgress progress = {}) {
        // Without this reset, the record of an earlier successful run would still be there after a
        // failed one, and the checks for an empty verified.path would mean nothing.
        verified = VerifiedProgram{};
        return UpgraderDownload::Run(
            source, setup, log, [this] { return cancelled.load(); }, std::move(progress), &verified);
    }
    // Hidden files count too, so a dot-named leftover would show. Folders do not, and the error
    // log kept under the same folder does not appear either: the failure tests expect an empty
    // list after records were written.
    QStringList FolderFiles() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    HttpsFakeFixture fake;
    ReleaseSigningKey key;
    QTemporaryDir dir;
    SetupSettings setup;
    LogWriter log{dir.path()};
    std::atomic<bool> cancelled{false};
    // The initializer uses `fake` and `dir`, so both must stay declared above it; members are
    // initialized in declaration order.
    UpgraderSource source{UpgraderAddress(fake), dir.filePath(QStringLiteral("KivUpgrader")), kRunning};
    // 10 bytes of script header and 307,200 of filler, 307,210 in all. It is downloaded and
    // compared but never started; the tests that start a program publish the stub instead.
    QByteArray program = QByteArray("#!/bin/sh\n") + QByteArray(300 * 1024, 'u');
    VerifiedProgram verified;
    // The release taken as running: 36 is refused as older, 37 and 38 are accepted.
    static constexpr int kRunning = 37;
};

TEST_F(UpdateTest, TheCheckComparesTheServersVersionWithTheReleaseNumber) {
    // The version may be a number or a string: 37 against 37 is Current, "38" is Newer. The last
    // case has a later title but no version, which shows that the title does not stand in for it.
    const struct {
        const char* info;
        UpdateCheck::Status status;
    } cases[] = {
        {R"({"version":37,"title":"2026061501","content":"增加："})", UpdateCheck::Status::Current},
        {R"({"version":"38","title":"2026070101","content":"增加："})", UpdateCheck::Status::Newer},
        {R"({"title":"2026070101","content":"增加："})", UpdateCheck::Status::NoResult},
    };
    for (const auto& c : cases) {
        SetUpdateRelease(fake, UpdateReleaseFiles().Info(QString::fromUtf8(c.info)));
        UpdateInfo info;
        EXPECT_EQ(UpdateCheck::CheckUpdateVersion(UpdateInfoAddress(fake), 37, setup, log, &info), c.status) << c.info;
    }
    const QJsonObject request = LastRequest(fake, QStringLiteral("update_info"));
    EXPECT_EQ(RequestHeader(request, QStringLiteral("Accept")), QStringLiteral("application/json;"));
    EXPECT_EQ(RequestHeader(request, QStringLiteral("Accept-Language")), QStringLiteral("zh-CN"));
    // This covers the answer without a version as well: it gives NoResult but, unlike a failed
    // request, leaves no error record.
    EXPECT_TRUE(ReadErrorLogText(dir.path()).isEmpty());
}

TEST_F(UpdateTest, NoAnswerOrAnErrorPageIsNoResultAndAnErrorRecord) {
    UpdateInfo info;
    // No release published: the server answers 404 with a page of its own.
    EXPECT_EQ(UpdateCheck::CheckUpdateVersion(UpdateInfoAddress(fake), 37, setup, log, &info),
              UpdateCheck::Status::NoResult);
    // The answer is held back for 15 seconds. The release published next is a valid 38, which
    // would be Newer if it arrived, so NoResult here comes from the missing answer.
    fake.Fail(FakeFault(QStringLiteral("update_info"), QStringLiteral("hang"), {{QStringLiteral("ms"), 15000}}));
    SetUpdateRelease(fake, UpdateReleaseFiles().Info(QStringLiteral(R"({"version":38,"title":"t","content":"c"})")));
    EXPECT_EQ(UpdateCheck::CheckUpdateVersion(UpdateInfoAddress(fake), 37, setup, log, &info),
              UpdateCheck::Status::NoResult);
    const QString errors = ReadErrorLogText(dir.path());
    // One record for each of the two failed checks, under the same code whether the server sent an
    // error status or nothing.
    EXPECT_EQ(errors.count(QStringLiteral("[geturlinfo_10002] [0_-1_-1]")), 2) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("HTTP 404")));
    EXPECT_TRUE(errors.contains(QStringLiteral("Error sending data: (12002)")));
}

TEST_F(UpdateTest, ASignedUpgraderIsSavedUnderItsNameWithProgress) {
    Publish(program, key.SignatureFile(program, 38));
    qint64 lastCount = 0;
    qint64 announced = 0;
    // The callback gets the announced total first and the bytes received second; at the end both
    // equal the program's size.
    EXPECT_EQ(Run([&](qint64 length, qint64 count) {
                  lastCount = count;
                  announced = length;
                  return true;
              }),
              QString());
    EXPECT_EQ(ReadFileBytes(source.programPath), program);
    EXPECT_EQ(FolderFiles(), QStringList{QStringLiteral("KivUpgrader")}) << "no temporary left";
    EXPECT_TRUE(QFileInfo(source.programPath).isExecutable()) << "saved to be started";
    EXPECT_EQ(verified.path, source.programPath);
    EXPECT_EQ(verified.size, quint64(program.size()));
    EXPECT_EQ(verified.sha256, QCryptographicHash::hash(program, QCryptographicHash::Sha256));
    EXPECT_EQ(verified.release, 38);
    EXPECT_EQ(lastCount, program.size());
    EXPECT_EQ(announced, program.size());
    const QJsonObject request = LastRequest(fake, QStringLiteral("update_program"));
    EXPECT_EQ(RequestHeader(request, QStringLiteral("Accept")),
              QStringLiteral("text/javascript, text/html, application/xml, text/xml"));
}

TEST_F(UpdateTest, AnUpgraderThatFailsTheCheckIsNeverLeftBehind) {
    ReleaseSigningKey otherKey;
    QByteArray changed = program;
    // Byte 100 lies in the filler, past the 10-byte header, so the content differs while the
    // length stays the same.
    changed[100] = 'X';
    // The signature file ends with the release number, so swapping the last two characters turns
    // 38 into 39. 39 is above the running 37 and would pass as new enough; the refusal shows that
    // the signature covers the number too.
    QByteArray otherNumber = key.SignatureFile(program, 38);
    otherNumber.chop(2);
    otherNumber += "39";
    const struct {
        const char* what;
        QByteArray signature;
        QString publicKey;
    } cases[] = {
        {"signed by another key", otherKey.SignatureFile(program, 38), key.PublicKeyBase64()},
        {"changed after signing", key.SignatureFile(changed, 38), key.PublicKeyBase64()},
        {"release number changed after signing", otherNumber, key.PublicKeyBase64()},
        {"an older release, signed (rollback)", key.SignatureFile(program, 36), key.PublicKeyBase64()},
        {"the bytes signed without a release number", key.Sign(program), key.PublicKeyBase64()},
        {"signature cut short", key.SignatureFile(program, 38).left(40), key.PublicKeyBase64()},
        {"no key installed", key.SignatureFile(program, 38), QString()},
        {"a key that is no key", key.SignatureFile(program, 38), QStringLiteral("bm90IGEga2V5")},
    };
    for (const auto& c : cases) {
        Publish(program, c.signature);
        setup.updatePublicKey = c.publicKey;
        EXPECT_EQ(Run(), UpgraderDownload::kFailed) << c.what;
        EXPECT_TRUE(FolderFiles().isEmpty()) << c.what;
        EXPECT_TRUE(verified.path.isEmpty()) << c.what;
    }
    // One record per case above, so a new case changes this count. It is taken before the
    // successful run below.
    EXPECT_EQ(ReadErrorLogText(dir.path()).count(QStringLiteral("[Upd_10000]")), 8);
    // The running release itself is not older: it is taken.
    setup.updatePublicKey = key.PublicKeyBase64();
    Publish(program, key.SignatureFile(program, kRunning));
    EXPECT_EQ(Run(), QString());
}

// A file at the upgrader's place that cannot be removed (here a folder, as a file held open
// or read-only would be on Windows) would be started at the exit in place of the new one.
TEST_F(UpdateTest, AnOldUpgraderOrTemporaryThatCannotBeRemovedFailsTheDownload) {
    // The release itself is valid, so the failure can come only from the path that is blocked.
    Publish(program, key.SignatureFile(program, 38));
    for (const QString& stuck : {source.programPath, source.programPath + QStringLiteral(".part")}) {
        // The folder is given a subfolder because a non-empty folder cannot be removed by a plain
        // delete, neither as a file nor as an empty folder.
        ASSERT_TRUE(QDir().mkpath(stuck + QStringLiteral("/inside")));
        const QString outcome = Run();
        EXPECT_TRUE(outcome.startsWith(UpgraderDownload::kFailed + QStringLiteral("无法删除文件：")))
            << outcome.toStdString();
        EXPECT_TRUE(verified.path.isEmpty());
        // Asks for a file rather than for existence: in the first round the blocking folder itself
        // stands at this path.
        EXPECT_FALSE(QFileInfo(source.programPath).isFile());
        // Cleared so that the second round meets the blocked ".part" path alone.
        ASSERT_TRUE(QDir(stuck).removeRecursively());
    }
}

// The saved upgrader is really started, and only while its file holds
// the bytes that were verified.
TEST_F(UpdateTest, TheVerifiedUpgraderStartsAndAFileSwappedInIsNeverStarted) {
    const QByteArray stub = ReadFileBytes(QStringLiteral(YINGCE_HELPERS_DIR "/upgrader_stub"));
    ASSERT_FALSE(stub.isEmpty());
    Publish(stub, key.SignatureFile(stub, 38));
    ASSERT_EQ(Run(), QString());
    const QString marker = dir.filePath(QStringLiteral("started.txt"));
    // The started process inherits the environment, so the marker path has to be set before Start.
    qputenv("YINGCE_UPGRADER_MARKER", QFile::encodeName(marker));
    QString error;
    EXPECT_TRUE(MachineServices().launcher.Start(verified, &error)) << error.toStdString();
    EXPECT_TRUE(WaitUntilFile(marker)) << "the upgrader ran";
    EXPECT_EQ(ReadFileBytes(marker),
              "started " + QFile::encodeName(source.programPath) + " for " + QFile::encodeName(dir.path()) + "\n");

    // With the old marker gone, a new one would prove that a program ran. `verified` is left as it
    // was and still describes the stub.
    QFile::remove(marker);
    // QFile::copy does not overwrite an existing file, so the old one has to go first.
    QFile::remove(source.programPath);
    ASSERT_TRUE(QFile::copy(QStringLiteral(YINGCE_HELPERS_DIR "/ini_writer"), source.programPath));
    EXPECT_FALSE(MachineServices().launcher.Start(verified, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("not the program that was verified"))) << error.toStdString();
    QFile::remove(source.programPath);
    WriteFileBytes(source.programPath, stub + "x");  // one byte more: what an attacker appends
    EXPECT_FALSE(MachineServices().launcher.Start(verified, &error));
    // Gives a wrongly started program time to write its marker before its absence is checked.
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(marker));
    qunsetenv("YINGCE_UPGRADER_MARKER");
}

#ifndef _WIN32
// Whoever can write the saved upgrader rewrites it in place once its bytes have passed the
// check, right before it is started (the same file, other bytes): what runs is still the
// program that was verified, never the bytes written since.
TEST_F(UpdateTest, AnUpgraderRewrittenAfterItsCheckStillRunsTheVerifiedBytes) {
    const QByteArray stub = ReadFileBytes(QStringLiteral(YINGCE_HELPERS_DIR "/upgrader_stub"));
    ASSERT_FALSE(stub.isEmpty());
    Publish(stub, key.SignatureFile(stub, 38));
    ASSERT_EQ(Run(), QString());
    const QString marker = dir.filePath(QStringLiteral("started.txt"));
    const QString rewritten = dir.filePath(QStringLiteral("rewritten.txt"));
    qputenv("YINGCE_UPGRADER_MARKER", QFile::encodeName(marker));
    // If these bytes ran, they would create rewritten.txt, so its absence below shows that they
    // did not.
    const QByteArray other = "#!/bin/sh\necho attacker > '" + QFile::encodeName(rewritten) + "'\n";
    // The hook runs inside Start. Truncating keeps the same file and replaces its content, so
    // merely holding the file open from the check onward would not preserve the verified bytes.
    platform::SetProgramStartHook([&] {
        QFile file(source.programPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(other);
    });
    QString error;
    const bool started = MachineServices().launcher.Start(verified, &error);
    // The hook outlives the test unless cleared, and it captures local variables by reference.
    platform::SetProgramStartHook({});
    EXPECT_TRUE(started) << error.toStdString();
    // Proves that the hook really ran; without it the test could pass with the file never
    // rewritten.
    EXPECT_EQ(ReadFileBytes(source.programPath), other) << "the file was rewritten before the start";
    EXPECT_TRUE(WaitUntilFile(marker)) << "the verified upgrader ran";
    EXPECT_TRUE(ReadFileBytes(marker).startsWith("started "));
    EXPECT_FALSE(QFile::exists(rewritten));
    qunsetenv("YINGCE_UPGRADER_MARKER");
}

// A link in the upgrader's place is never followed to a program elsewhere, even one that
// holds the verified bytes.
TEST_F(UpdateTest, ALinkInTheUpgradersPlaceIsNotStarted) {
    const QByteArray stub = ReadFileBytes(QStringLiteral(YINGCE_HELPERS_DIR "/upgrader_stub"));
    Publish(stub, key.SignatureFile(stub, 38));
    ASSERT_EQ(Run(), QString());
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QFile::rename(source.programPath, elsewhere));
    // Reading through the link yields exactly the verified bytes, so comparing content would not
    // refuse it; the link itself has to be noticed.
    ASSERT_TRUE(QFile::link(elsewhere, source.programPath));
    QString error;
    EXPECT_FALSE(MachineServices().launcher.Start(verified, &error));
    EXPECT_FALSE(error.isEmpty());
}
#endif

TEST_F(UpdateTest, AMissingSignatureIsAFailedCheck) {
    SetUpdateRelease(fake, UpdateReleaseFiles().Program(program));
    // A missing signature gives the same bare text as a wrong one, with no reason appended.
    EXPECT_EQ(Run(), UpgraderDownload::kFailed);
    EXPECT_TRUE(verified.path.isEmpty());
    EXPECT_FALSE(QFile::exists(source.programPath));
}

TEST_F(UpdateTest, ATruncatedDownloadLeavesNoFileAndSaysWhy) {
    Publish(program, key.SignatureFile(program, 38));
    fake.Fail(FakeFault(QStringLiteral("update_program"), QStringLiteral("truncate")));
    const QString outcome = Run();
    // A transport error is appended to the failure text, which tells a broken download from a
    // failed signature check.
    EXPECT_TRUE(outcome.startsWith(UpgraderDownload::kFailed + QStringLiteral("Error sending data: (")))
        << outcome.toStdString();
    EXPECT_TRUE(FolderFiles().isEmpty()) << FolderFiles().join(u',').toStdString();
}

TEST_F(UpdateTest, AnEmptyAnswerIsNoUpdateFileAndAnOldUpgraderIsRemovedFirst) {
    WriteFileBytes(source.programPath, PatternBytes(1000));
    // The signature is valid for zero bytes, so the outcome is due to the empty answer and not to
    // the check.
    Publish(QByteArray(), key.SignatureFile(QByteArray(), 38));
    EXPECT_EQ(Run(), UpgraderDownload::kNoUpdateFile);
    // Nothing new was saved, yet the old 1000-byte file is gone: it is removed even when the
    // download brings no replacement.
    EXPECT_FALSE(QFile::exists(source.programPath));
}

TEST_F(UpdateTest, CancelDuringTheDownloadAbortsItAndSavesNothing) {
    Publish(program, key.SignatureFile(program, 38));
    // The 20-second hang keeps the download waiting when the flag is set after half a second.
    fake.Fail(FakeFault(QStringLiteral("update_program"), QStringLiteral("hang"), {{QStringLiteral("ms"), 20000}}));
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        cancelled = true;
    });
    const QString outcome = Run();
    // Joined before the checks, since destroying a thread that is still joinable ends the whole
    // process.
    canceller.join();
    EXPECT_TRUE(outcome.startsWith(UpgraderDownload::kFailed));
    EXPECT_FALSE(QFile::exists(source.programPath));
    EXPECT_TRUE(FolderFiles().isEmpty());
}

}  // namespace
