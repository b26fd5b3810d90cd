// The version check and the upgrader download against the update server of the HTTPS fake,
// with a signing key made for the test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "config/SetupSettings.h"
#include "logs/LogWriter.h"
#include "support/ByteFiles.h"
#include "support/ErrorLogText.h"
#include "support/HttpTestSupport.h"
#include "support/QtPrinters.h"
#include "support/UpdateRelease.h"
#include "update/UpdateCheck.h"
#include "update/UpgraderDownload.h"

namespace {

class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(fake.Port(), 0);
        fake.ApplyTo(setup);
        setup.updatePublicKey = key.PublicKeyBase64();
    }

    void Publish(const QByteArray& program, const QByteArray& signature) const {
        SetUpdateRelease(fake, UpdateReleaseFiles().Program(program).Signature(signature));
    }
    QString Run(HttpProgress progress = {}) {
        return UpgraderDownload::Run(source, setup, log, cancelled, std::move(progress));
    }
    QStringList FolderFiles() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    HttpsFakeFixture fake;
    ReleaseSigningKey key;
    QTemporaryDir dir;
    SetupSettings setup;
    LogWriter log{dir.path()};
    std::atomic<bool> cancelled{false};
    UpgraderSource source{UpgraderAddress(fake), dir.filePath(QStringLiteral("KivUpgrader"))};
    QByteArray program = QByteArray("#!/bin/sh\n") + QByteArray(300 * 1024, 'u');
};

TEST_F(UpdateTest, TheCheckComparesTheServersVersionWithTheReleaseNumber) {
    const struct {
        const char* info;
        int status;
    } cases[] = {
        {R"({"version":37,"title":"2026061501","content":"增加："})", UpdateCheck::kCurrent},
        {R"({"version":"38","title":"2026070101","content":"增加："})", UpdateCheck::kNewer},
        {R"({"title":"2026070101","content":"增加："})", UpdateCheck::kNoResult},
    };
    for (const auto& c : cases) {
        SetUpdateRelease(fake, UpdateReleaseFiles().Info(QString::fromUtf8(c.info)));
        UpdateInfo info;
        EXPECT_EQ(UpdateCheck::CheckUpdateVersion(UpdateInfoAddress(fake), 37, setup, log, &info), c.status) << c.info;
    }
    const QJsonObject request = LastRequest(fake, QStringLiteral("update_info"));
    EXPECT_EQ(RequestHeader(request, QStringLiteral("Accept")), QStringLiteral("application/json;"));
    EXPECT_EQ(RequestHeader(request, QStringLiteral("Accept-Language")), QStringLiteral("zh-CN"));
    EXPECT_TRUE(ReadErrorLogText(dir.path()).isEmpty());
}

TEST_F(UpdateTest, NoAnswerOrAnErrorPageIsNoResultAndAnErrorRecord) {
    UpdateInfo info;
    // No release published: the server answers 404 with a page of its own.
    EXPECT_EQ(UpdateCheck::CheckUpdateVersion(UpdateInfoAddress(fake), 37, setup, log, &info), UpdateCheck::kNoResult);
    fake.Fail(FakeFault(QStringLiteral("update_info"), QStringLiteral("hang"), {{QStringLiteral("ms"), 15000}}));
    SetUpdateRelease(fake, UpdateReleaseFiles().Info(QStringLiteral(R"({"version":38,"title":"t","content":"c"})")));
    EXPECT_EQ(UpdateCheck::CheckUpdateVersion(UpdateInfoAddress(fake), 37, setup, log, &info), UpdateCheck::kNoResult);
    const QString errors = ReadErrorLogText(dir.path());
    EXPECT_EQ(errors.count(QStringLiteral("[geturlinfo_10002] [0_-1_-1]")), 2) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("HTTP 404")));
    EXPECT_TRUE(errors.contains(QStringLiteral("Error sending data: (12002)")));
}

TEST_F(UpdateTest, ASignedUpgraderIsSavedUnderItsNameWithProgress) {
    Publish(program, key.Sign(program));
    qint64 lastCount = 0;
    qint64 announced = 0;
    EXPECT_EQ(Run([&](qint64 length, qint64 count) {
                  lastCount = count;
                  announced = length;
                  return true;
              }),
              QString());
    EXPECT_EQ(ReadFileBytes(source.programPath), program);
    EXPECT_EQ(FolderFiles(), QStringList{QStringLiteral("KivUpgrader")}) << "no temporary left";
    EXPECT_EQ(lastCount, program.size());
    EXPECT_EQ(announced, program.size());
    const QJsonObject request = LastRequest(fake, QStringLiteral("update_program"));
    EXPECT_EQ(RequestHeader(request, QStringLiteral("Accept")),
              QStringLiteral("text/javascript, text/html, application/xml, text/xml"));
}

TEST_F(UpdateTest, AnUpgraderThatFailsTheCheckIsNeverLeftBehind) {
    ReleaseSigningKey otherKey;
    QByteArray changed = program;
    changed[100] = 'X';
    const struct {
        const char* what;
        QByteArray signature;
        QString publicKey;
    } cases[] = {
        {"signed by another key", otherKey.Sign(program), key.PublicKeyBase64()},
        {"changed after signing", key.Sign(changed), key.PublicKeyBase64()},
        {"signature cut short", key.Sign(program).left(40), key.PublicKeyBase64()},
        {"no key installed", key.Sign(program), QString()},
        {"a key that is no key", key.Sign(program), QStringLiteral("bm90IGEga2V5")},
    };
    for (const auto& c : cases) {
        Publish(program, c.signature);
        setup.updatePublicKey = c.publicKey;
        EXPECT_EQ(Run(), UpgraderDownload::kFailed) << c.what;
        EXPECT_TRUE(FolderFiles().isEmpty()) << c.what;
    }
    EXPECT_EQ(ReadErrorLogText(dir.path()).count(QStringLiteral("[Upd_10000]")), 5);
}

TEST_F(UpdateTest, AMissingSignatureIsAFailedCheck) {
    SetUpdateRelease(fake, UpdateReleaseFiles().Program(program));
    EXPECT_EQ(Run(), UpgraderDownload::kFailed);
    EXPECT_FALSE(QFile::exists(source.programPath));
}

TEST_F(UpdateTest, ATruncatedDownloadLeavesNoFileAndSaysWhy) {
    Publish(program, key.Sign(program));
    fake.Fail(FakeFault(QStringLiteral("update_program"), QStringLiteral("truncate")));
    const QString outcome = Run();
    EXPECT_TRUE(outcome.startsWith(UpgraderDownload::kFailed + QStringLiteral("Error sending data: ("))) << outcome.toStdString();
    EXPECT_TRUE(FolderFiles().isEmpty()) << FolderFiles().join(u',').toStdString();
}

TEST_F(UpdateTest, AnEmptyAnswerIsNoUpdateFileAndAnOldUpgraderIsRemovedFirst) {
    WriteFileBytes(source.programPath, PatternBytes(1000));
    Publish(QByteArray(), key.Sign(QByteArray()));
    EXPECT_EQ(Run(), UpgraderDownload::kNoUpdateFile);
    EXPECT_FALSE(QFile::exists(source.programPath));
}

TEST_F(UpdateTest, CancelDuringTheDownloadAbortsItAndSavesNothing) {
    Publish(program, key.Sign(program));
    fake.Fail(FakeFault(QStringLiteral("update_program"), QStringLiteral("hang"), {{QStringLiteral("ms"), 20000}}));
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        cancelled = true;
    });
    const QString outcome = Run();
    canceller.join();
    EXPECT_TRUE(outcome.startsWith(UpgraderDownload::kFailed));
    EXPECT_FALSE(QFile::exists(source.programPath));
    EXPECT_TRUE(FolderFiles().isEmpty());
}

}  // namespace
